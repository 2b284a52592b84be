#pragma once
// The system services the app model reaches, each behind its port. The program hands
// in the desktop's implementations (`desktop()`); tests hand in fakes.
//
// The services outlive the model that uses them.

namespace sorv::app {

class AppIdentity;
class Workspace;

class AppServices {
  public:
    AppServices(Workspace& workspace, AppIdentity& identity) : m_workspace(workspace), m_identity(identity) {}

    /// The desktop's own services, made on first use and kept for the process.
    static AppServices& desktop();

    Workspace& workspace() const { return m_workspace; }
    AppIdentity& identity() const { return m_identity; }

  private:
    Workspace& m_workspace;
    AppIdentity& m_identity;
};

} // namespace sorv::app

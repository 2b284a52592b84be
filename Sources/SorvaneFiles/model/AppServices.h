#pragma once
// The system services the app model reaches, each behind its port. The program hands
// in the desktop's implementations (`desktop()`); tests hand in fakes.
//
// The services outlive the model that uses them.

namespace sorv::app {

class AppIdentity;
class Clock;
class Dialogs;
class FileManager;
class LoginItem;
class TaskRunner;
class Timers;
class Workspace;

class AppServices {
  public:
    struct Ports {
        Workspace& workspace;
        AppIdentity& identity;
        Clock& clock;
        TaskRunner& tasks;
        Timers& timers;
        Dialogs& dialogs;
        LoginItem& loginItem;
        FileManager& fileManager;
    };

    explicit AppServices(Ports ports) : m_ports(ports) {}
    /// The given workspace and identity, the desktop's own services for the rest.
    AppServices(Workspace& workspace, AppIdentity& identity);

    /// The desktop's own services, made on first use and kept for the process.
    static AppServices& desktop();

    Workspace& workspace() const { return m_ports.workspace; }
    AppIdentity& identity() const { return m_ports.identity; }
    Clock& clock() const { return m_ports.clock; }
    TaskRunner& tasks() const { return m_ports.tasks; }
    Timers& timers() const { return m_ports.timers; }
    Dialogs& dialogs() const { return m_ports.dialogs; }
    LoginItem& loginItem() const { return m_ports.loginItem; }
    FileManager& fileManager() const { return m_ports.fileManager; }

  private:
    Ports m_ports;
};

} // namespace sorv::app

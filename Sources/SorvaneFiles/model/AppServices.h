#pragma once
// The system services the app model reaches, each behind its port. The program hands
// in the desktop's implementations (`desktop()`, the one place that chooses them); tests
// hand in fakes. Of the optional ports, one left out does nothing: notifications are
// dropped, update checks fail, no wake is reported, the desktop states no colour scheme
// and every path question is cancelled.
//
// The services outlive the model that uses them.

#include <functional>

namespace sorv::app {

class AppIdentity;
class Clock;
class ColorSchemeSource;
class PathChooser;
class Dialogs;
class FileManager;
class LoginItem;
class Notifications;
class TaskRunner;
class Timers;
class UpdateSource;
class WakeSource;
class Workspace;

/// The ports a test may leave out.
struct OptionalPorts {
    Notifications* notifications = nullptr;
    UpdateSource* updates = nullptr;
    WakeSource* wake = nullptr;
    ColorSchemeSource* colorScheme = nullptr;
    PathChooser* paths = nullptr;
};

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

    using Optional = OptionalPorts;

    explicit AppServices(Ports ports, Optional more = {});
    /// The given workspace and identity, the desktop's own services for the rest of the
    /// ports (with `clock`, that clock instead of the system's).
    AppServices(Workspace& workspace, AppIdentity& identity, Optional more = {}, Clock* clock = nullptr);

    /// The desktop's own services, made on first use and kept for the process.
    static AppServices& desktop();
    /// How the desktop's workspace brings the main window forward (the app's scenes say,
    /// once they are loaded).
    static void setDesktopMainWindow(std::function<void()> show);

    Workspace& workspace() const { return m_ports.workspace; }
    AppIdentity& identity() const { return m_ports.identity; }
    Clock& clock() const { return m_ports.clock; }
    TaskRunner& tasks() const { return m_ports.tasks; }
    Timers& timers() const { return m_ports.timers; }
    Dialogs& dialogs() const { return m_ports.dialogs; }
    LoginItem& loginItem() const { return m_ports.loginItem; }
    FileManager& fileManager() const { return m_ports.fileManager; }
    Notifications& notifications() const { return *m_more.notifications; }
    UpdateSource& updates() const { return *m_more.updates; }
    WakeSource& wake() const { return *m_more.wake; }
    ColorSchemeSource& colorScheme() const { return *m_more.colorScheme; }
    PathChooser& paths() const { return *m_more.paths; }

  private:
    Ports m_ports;
    Optional m_more;
};

} // namespace sorv::app

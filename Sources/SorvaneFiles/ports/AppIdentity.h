#pragma once
// Who the running program is to the desktop. "Installed" stands for a program the
// desktop knows: its desktop entry lies in one of the XDG data folders. A program run
// from a build folder is not installed: it registers nothing with the desktop
// (notification actions, opening at login).

#include <QString>

namespace sorv::app {

class AppIdentity {
  public:
    virtual ~AppIdentity() = default;
    virtual bool isInstalled() const = 0;
    /// The desktop entry's id without ".desktop"; also the Wayland app id.
    virtual QString desktopId() const = 0;
    virtual QString version() const = 0;
};

} // namespace sorv::app

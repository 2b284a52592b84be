#pragma once
// The program's identity on an XDG desktop: installed when the desktop entry
// "<desktopId>.desktop" lies in the "applications" folder of one of the XDG data folders
// ($XDG_DATA_HOME, then $XDG_DATA_DIRS).

#include "ports/AppIdentity.h"

namespace sorv::app {

class XdgAppIdentity : public AppIdentity {
  public:
    static constexpr const char* kDesktopId = "sorvane-files";

    bool isInstalled() const override;
    QString desktopId() const override { return QString::fromLatin1(kDesktopId); }
    QString version() const override;
};

} // namespace sorv::app

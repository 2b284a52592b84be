#pragma once
// An identity a test chooses: installed or not.

#include "ports/AppIdentity.h"

namespace sorv::app {

class FakeAppIdentity : public AppIdentity {
  public:
    bool isInstalled() const override { return installed; }
    QString desktopId() const override { return QStringLiteral("sorvane-files"); }
    QString version() const override { return appVersion; }

    bool installed = false;
    QString appVersion = QStringLiteral("1.0.0");
};

} // namespace sorv::app

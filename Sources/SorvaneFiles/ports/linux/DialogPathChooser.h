#pragma once
// The path chooser on the desktop: Qt's file dialogs, which go through the desktop portal
// or the platform theme's native dialog where there is one.

#include "ports/PathChooser.h"

namespace sorv::app {

class DialogPathChooser : public PathChooser {
  public:
    std::optional<QString> chooseFile() override;
    std::optional<QString> chooseFolder() override;
};

} // namespace sorv::app

#pragma once
// Asks the user for one file or one folder to keep out of every tidy. Desktop dialogs
// pick either files or folders, never both in one dialog, so the two are asked apart.
// Main thread only; each call is modal and returns when the user answers.

#include <QString>

#include <optional>

namespace sorv::app {

class PathChooser {
  public:
    virtual ~PathChooser() = default;
    /// The chosen item's absolute path; absent when the user cancelled.
    virtual std::optional<QString> chooseFile() = 0;
    virtual std::optional<QString> chooseFolder() = 0;
};

} // namespace sorv::app

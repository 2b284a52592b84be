#pragma once
// A path chooser that gives the answers a test queued, and counts the questions.

#include "ports/PathChooser.h"

#include <QList>

namespace sorv::app {

class FakePathChooser : public PathChooser {
  public:
    std::optional<QString> chooseFile() override {
        ++fileAsked;
        return next();
    }
    std::optional<QString> chooseFolder() override {
        ++folderAsked;
        return next();
    }

    /// Answers in order; an absent one (or none left) is a cancelled dialog.
    QList<std::optional<QString>> answers;
    int fileAsked = 0;
    int folderAsked = 0;

  private:
    std::optional<QString> next() { return answers.isEmpty() ? std::nullopt : answers.takeFirst(); }
};

} // namespace sorv::app

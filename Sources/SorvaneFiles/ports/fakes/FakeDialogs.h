#pragma once
// Dialogs whose answers the test gives beforehand; `during` runs while a question is
// "open", as the event loop of a real dialog would run other work.

#include "ports/Dialogs.h"

#include <functional>
#include <vector>

namespace sorv::app {

class FakeDialogs : public Dialogs {
  public:
    QString chooseFolder(const QString& prompt, const QString& message) override {
        folderPrompts.push_back(prompt + QLatin1Char('|') + message);
        return folderAnswer;
    }
    std::optional<int> askRuleImport(const RuleImportQuestion& question) override {
        questions.push_back(question);
        if (during) during();
        return importAnswer;
    }

    QString folderAnswer;
    std::optional<int> importAnswer;
    std::function<void()> during;
    std::vector<QString> folderPrompts;
    std::vector<RuleImportQuestion> questions;
};

} // namespace sorv::app

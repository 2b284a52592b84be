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

    QString chooseRuleFileToOpen() override {
        ++openQuestions;
        if (during) during();
        return openAnswer;
    }
    QString chooseRuleFileToSave(const QString& suggestedName) override {
        saveSuggestions.push_back(suggestedName);
        if (during) during();
        return saveAnswer;
    }

    QString folderAnswer;
    QString openAnswer; // the rule file chosen to read; empty: cancelled
    QString saveAnswer; // where to write one; empty: cancelled
    int openQuestions = 0;
    std::vector<QString> saveSuggestions;
    std::optional<int> importAnswer;
    std::function<void()> during;
    std::vector<QString> folderPrompts;
    std::vector<RuleImportQuestion> questions;
};

} // namespace sorv::app

#pragma once
// The questions as Qt Widgets dialogs, modal to the whole app.

#include "ports/Dialogs.h"

namespace sorv::app {

class QtDialogs : public Dialogs {
  public:
    QString chooseFolder(const QString& prompt, const QString& message) override;
    std::optional<int> askRuleImport(const RuleImportQuestion& question) override;
    QString chooseRuleFileToOpen() override;
    QString chooseRuleFileToSave(const QString& suggestedName) override;
};

} // namespace sorv::app

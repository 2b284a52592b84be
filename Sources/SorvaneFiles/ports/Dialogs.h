#pragma once
// The modal questions the app model asks. Each runs a nested event loop: the model's
// state may change while one is open, so callers look again at what they hold once it
// returns. Main thread only.

#include <QString>
#include <QStringList>

#include <optional>

namespace sorv::app {

/// Which folder setup a rule file's rules go to.
struct RuleImportQuestion {
    QString message;     // the question
    QString informative; // what adding them means
    QStringList choices; // the setups' names, in list order
    int preselected = 0; // index into `choices`
    QString accept;      // the first button
    QString cancel;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    /// One directory (new folders may be made); empty when the user cancelled.
    virtual QString chooseFolder(const QString& prompt, const QString& message) = 0;
    /// The index of the chosen entry when the user accepted; absent when cancelled.
    virtual std::optional<int> askRuleImport(const RuleImportQuestion& question) = 0;
    /// A rule file to read (rule files and JSON files offered); empty when cancelled.
    virtual QString chooseRuleFileToOpen() = 0;
    /// Where to write a rule file, the name field filled with `suggestedName`; empty when
    /// cancelled. Choosing a file that exists has been confirmed by the user.
    virtual QString chooseRuleFileToSave(const QString& suggestedName) = 0;
};

} // namespace sorv::app

#pragma once
// Saving a setup's rules to a rule file and adding a rule file's rules to a setup, for the
// setup page's rules card. Both ask for the file through the dialog port, modally, and
// read or write it at once on the main thread.
//
// A read takes at most `rulefiles::kMaxBytes`: a larger file is no rule file and is never
// read whole. A write goes to a temporary file that replaces the chosen one only once it
// is complete, so a failed export leaves a file of that name as it was. Imported rules go
// to the top of the page's draft exactly as the file has them (their switches included);
// the engine's never-touch checks keep their destinations out of protected places when
// they are planned, as for any rule. Main thread only.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "model/Profile.h"

#include <optional>

namespace sorv::app {

class AppModel;

namespace rulefiles {

inline constexpr qint64 kMaxBytes = 1 << 20;

/// The save dialog's suggested name: the setup's name with "/" and NUL made "-", then
/// " rules.sorvrules".
QString suggestedName(const std::string& setupName);
/// "Added 2 rules at the top. …", or the text for a file without user rules.
QString addedText(std::size_t count);

struct Imported {
    std::optional<Profile> draft; // the draft with the rules at the top; absent when nothing changed
    QString alert;                // what to tell the user
};
/// Reads the rule file at `path` and puts its user rules at the top of `draft`.
Imported importFile(const Profile& draft, const QString& path);
/// Writes a rule file of the whole setup to `path`; the failure's text, or nothing.
std::optional<QString> exportFile(const Profile& setup, const QString& path);

} // namespace rulefiles

class RuleFileTransfer : public QObject {
    Q_OBJECT
    QML_ELEMENT

  public:
    /// On the shared model; tests hand in their own.
    explicit RuleFileTransfer(QObject* parent = nullptr);
    explicit RuleFileTransfer(AppModel& model, QObject* parent = nullptr);

    /// Asks for a rule file and gives the draft with its user rules at the top, as JSON;
    /// empty when the dialog was cancelled or nothing was added. The alert says what happened.
    Q_INVOKABLE QString importRules(const QString& setupJson);
    /// Asks where to save and writes a rule file of the setup; only a failure is told.
    Q_INVOKABLE void exportRules(const QString& setupJson);

  private:
    AppModel& m_model;
};

} // namespace sorv::app

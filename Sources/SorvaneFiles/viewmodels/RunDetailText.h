#pragma once
// How History and a run's detail write a run and its operations: a run status as a
// label and a tone (the capsule badge), an operation's one-line description, its state's
// label, its kind's symbol, and which operations offer "Put Back" or show their error.
// Pure functions of the journal's records; any thread. QML reaches the badge's look
// through the singleton `RunStatusLook`.

#include "journal/JournalRecords.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorv::app {

namespace rundetail {

enum class Tone { accent, ok, orange, secondary, danger };

/// The badge's tone of a run status.
Tone statusTone(RunStatus status);
QString statusLabel(RunStatus status);
/// The tone's name as QML maps it to a colour: "accent", "ok", "orange", "secondary", "danger".
QString toneName(Tone tone);

/// The symbol of an operation's kind, and whether it is drawn in the danger colour.
QString kindSymbol(OpKind kind);
Tone kindTone(OpKind kind);
QString stateLabel(OpState state);

/// One line saying what the operation did, with paths under `home` written with "~".
QString describe(const OpRecord& op, const QString& home);
QString describe(const OpRecord& op);

/// A single item's "Put Back": moves and trashes that are done, or whose undo failed.
bool offersPutBack(const OpRecord& op);
/// The stored error is shown for failed, undo-failed and unknown operations only.
bool showsError(const OpRecord& op);

} // namespace rundetail

class RunStatusLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;
    /// The label of a stored status text; the text itself when it names no status.
    Q_INVOKABLE QString label(const QString& status) const;
    /// The badge's tone of a stored status text (`toneName`); "secondary" when it names none.
    Q_INVOKABLE QString tone(const QString& status) const;
};

} // namespace sorv::app

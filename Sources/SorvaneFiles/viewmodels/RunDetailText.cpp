/*
 * Turns the journal's enums and operation records into the words, symbol names and tones the
 * interface shows. The functions in `rundetail` keep no state and map each value through a switch;
 * `describe` also builds text from an operation's paths. `RunOpsModel` calls them for its rows,
 * while `RunStatusLook` first parses a stored status text and then uses the same mappings for the
 * badge. Values that match no case get a neutral answer, an empty text or the secondary tone,
 * instead of an error.
 */
#include "viewmodels/RunDetailText.h"

#include "model/Formatting.h"

#include "values/PathText.h"

namespace sorv::app::rundetail {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
QString lastOf(const std::string& path) {
    return q(path::lastComponent(path));
}
} // namespace

Tone statusTone(RunStatus status) {
    switch (status) {
    case RunStatus::running:
    case RunStatus::undoing:
        return Tone::accent;
    case RunStatus::done:
        return Tone::ok;
    case RunStatus::stopped:
    case RunStatus::failed:
    case RunStatus::interrupted:
        return Tone::orange;
    case RunStatus::undone:
    case RunStatus::partlyUndone:
        return Tone::secondary;
    }
    // Reached only by a value outside the listed enumerators. The switch has no default, so
    // compilers that warn about unhandled enumerators can point here when a status is added.
    return Tone::secondary;
}

QString statusLabel(RunStatus status) {
    return q(std::string(label(status)));
}

QString toneName(Tone tone) {
    switch (tone) {
    case Tone::accent:
        return QStringLiteral("accent");
    case Tone::ok:
        return QStringLiteral("ok");
    case Tone::orange:
        return QStringLiteral("orange");
    case Tone::secondary:
        return QStringLiteral("secondary");
    case Tone::danger:
        return QStringLiteral("danger");
    }
    return QStringLiteral("secondary");
}

QString kindSymbol(OpKind kind) {
    switch (kind) {
    case OpKind::mkdir:
        return QStringLiteral("folder.badge.plus");
    case OpKind::move:
        return QStringLiteral("arrow.right");
    case OpKind::copy:
        return QStringLiteral("doc.on.doc");
    case OpKind::trash:
        return QStringLiteral("trash");
    case OpKind::trashEmpty:
        return QStringLiteral("folder.badge.minus");
    case OpKind::tag:
        return QStringLiteral("tag");
    case OpKind::zip:
        return QStringLiteral("archivebox");
    }
    return {};
}

Tone kindTone(OpKind kind) {
    // The row's `DangerRole` is derived from this, so a kind added here is also drawn as dangerous
    // in the list.
    return kind == OpKind::trash || kind == OpKind::trashEmpty ? Tone::danger : Tone::accent;
}

QString stateLabel(OpState state) {
    switch (state) {
    // An operation that was never reached and one that was passed over read the same to the user.
    case OpState::planned:
    case OpState::skipped:
        return QStringLiteral("Not done");
    case OpState::done:
        return QStringLiteral("Done");
    case OpState::failed:
        return QStringLiteral("Failed");
    case OpState::undone:
        return QStringLiteral("Undone");
    case OpState::undoFailed:
        return QStringLiteral("Undo failed");
    case OpState::unknown:
        return QStringLiteral("Check");
    case OpState::undoing:
        return QStringLiteral("Being put back");
    }
    return {};
}

QString describe(const OpRecord& op, const QString& home) {
    // An absent destination becomes an empty string, so the cases below can use it without testing
    // the optional.
    const std::string dst = op.dst.value_or(std::string());
    const auto abbreviated = [&](const std::string& path) { return fmt::tilde(q(path), home); };
    switch (op.kind) {
    case OpKind::mkdir:
        return QStringLiteral("folder created");
    case OpKind::move: {
        QString text = QStringLiteral("→ ") + abbreviated(path::deletingLastComponent(dst));
        // The new name is mentioned only when it differs: /in/a.pdf moved to /out/b.pdf reads "→
        // /out as “b.pdf”", but moved to /out/a.pdf it reads just "→ /out".
        const bool keptName = op.dst && path::lastComponent(dst) == path::lastComponent(op.src);
        if (!keptName) text += QStringLiteral(" as “") + lastOf(dst) + QStringLiteral("”");
        return text;
    }
    case OpKind::copy:
        return QStringLiteral("copied to ") + abbreviated(dst);
    case OpKind::trash:
        // Compared as an optional, so an absent `extra` is simply unequal and gives the plain
        // text; nothing is dereferenced.
        return op.extra == std::optional<std::string>("replaced")
                   ? QStringLiteral("older copy moved to the Trash to make room")
                   : QStringLiteral("moved to the Trash");
    case OpKind::trashEmpty:
        return QStringLiteral("empty folder moved to the Trash");
    case OpKind::tag:
        return QStringLiteral("tagged");
    case OpKind::zip:
        return QStringLiteral("zipped to ") + abbreviated(dst);
    }
    return {};
}

// Looks up the home directory on each call; the overload above takes it as an argument and so
// depends only on what it is given.
QString describe(const OpRecord& op) {
    return describe(op, q(path::homeDirectory()));
}

bool offersPutBack(const OpRecord& op) {
    // A failed undo keeps the offer so that the item can be tried again, while an undone one loses
    // it. Copies, zips, tags, created folders and trashed empty folders have no single put-back in
    // any state.
    return (op.kind == OpKind::move || op.kind == OpKind::trash) &&
           (op.state == OpState::done || op.state == OpState::undoFailed);
}

bool showsError(const OpRecord& op) {
    // The presence test must come first, since the rest dereferences the optional. An empty text
    // counts as no error, and one stored with a state such as done stays hidden.
    return op.error && !op.error->empty() &&
           (op.state == OpState::failed || op.state == OpState::undoFailed || op.state == OpState::unknown);
}

} // namespace sorv::app::rundetail

namespace sorv::app {

QString RunStatusLook::label(const QString& status) const {
    // A text that names no status is shown unchanged, so a badge is never blank merely because its
    // status is not recognised; `tone` makes it secondary.
    const auto parsed = runStatusFromRaw(status.toStdString());
    return parsed ? rundetail::statusLabel(*parsed) : status;
}

QString RunStatusLook::tone(const QString& status) const {
    const auto parsed = runStatusFromRaw(status.toStdString());
    return rundetail::toneName(parsed ? rundetail::statusTone(*parsed) : rundetail::Tone::secondary);
}

} // namespace sorv::app

/*
 * Turns menu commands into calls on the app model, and holds nothing but a reference to that
 * model. Undo is settled in two steps: the focus item is checked for being a text editor with
 * typing to undo, then undoTarget() picks what to act on and undo() carries it out. An empty last
 * undoable run id stands for "no run to undo" throughout.
 */
#include "viewmodels/MenuCommands.h"

#include "model/AppModel.h"

#include <QVariant>

namespace sorv::app {

MenuCommands::MenuCommands(QObject* parent) : MenuCommands(AppModel::shared(), parent) {}

MenuCommands::MenuCommands(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {
    // Signal to signal: QML bindings on hasUndoableRun are read again whenever the model's last
    // undoable run changes.
    connect(&m_model, &AppModel::lastUndoableChanged, this, &MenuCommands::hasUndoableRunChanged);
}

bool MenuCommands::hasUndoableRun() const {
    return !m_model.lastUndoableRunID().isEmpty();
}

// Compares class names through the meta-object, so types derived from these two count as well. A
// null focus gives false.
bool MenuCommands::isTextEditor(const QObject* focus) {
    return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

// Text wins when both are possible: (true, true, true) gives text, while (true, false, true) falls
// through to run.
MenuCommands::UndoTarget MenuCommands::undoTarget(bool focusIsText, bool textCanUndo, bool hasUndoableRun) {
    if (focusIsText && textCanUndo) return UndoTarget::text;
    if (hasUndoableRun) return UndoTarget::run;
    return UndoTarget::nothing;
}

bool MenuCommands::undoEnabled(QObject* focus) const {
    return undoEnabled(isTextEditor(focus), !m_model.lastUndoableRunID().isEmpty());
}

void MenuCommands::undo(QObject* focus) {
    const bool text = isTextEditor(focus);
    // The property is read only once the focus is known to be a text editor, which also keeps a
    // null focus from being dereferenced.
    const bool canUndo = text && focus->property("canUndo").toBool();
    switch (undoTarget(text, canUndo, !m_model.lastUndoableRunID().isEmpty())) {
    case UndoTarget::text:
        QMetaObject::invokeMethod(focus, "undo");
        break;
    case UndoTarget::run:
        m_model.undo(m_model.lastUndoableRunID(), {}, false);
        break;
    case UndoTarget::nothing:
        break;
    }
}

void MenuCommands::redo(QObject* focus) {
    if (isTextEditor(focus) && focus->property("canRedo").toBool()) QMetaObject::invokeMethod(focus, "redo");
}

void MenuCommands::addFolder() {
    const QUrl folder =
        m_model.chooseFolder(QStringLiteral("Choose"), QStringLiteral("Choose a folder to tidy"));
    if (!folder.isEmpty()) (void)m_model.addFolder(folder, true, true);
}

void MenuCommands::previewSelectedFolder() {
    // Needs a selected folder setup and an engine; a selected id without a setup does nothing
    // either.
    if (m_model.selectionKind() != AppModel::ProfileSelection || !m_model.hasEngine()) return;
    if (const auto setup = m_model.profile(m_model.selectedProfileId()))
        m_model.startPreview(*setup, RunTrigger::manual, false, false);
}

void MenuCommands::showHelp() {
    m_model.select(AppModel::HelpSelection);
}
void MenuCommands::showHistory() {
    m_model.select(AppModel::HistorySelection);
}
void MenuCommands::findDuplicates() {
    m_model.select(AppModel::DuplicatesSelection);
}
void MenuCommands::setAutomationPaused(bool paused) {
    m_model.setAutomationPaused(paused);
}

} // namespace sorv::app

#pragma once
// The commands of the main window's menu bar: what each does and when it is enabled.
// The menus only lay these out and bind their keys.
//
// Undo and Redo act on the item that had the keyboard focus when the command was given
// (the menus take the focus while open, so they hand in the item that had it before):
// text typed into a field is undone first; with no typing to undo, Undo puts back the
// latest tidy that can be undone.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace sorv::app {

class AppModel;

class MenuCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// A tidy can be undone; follows the model's last undoable run.
    Q_PROPERTY(bool hasUndoableRun READ hasUndoableRun NOTIFY hasUndoableRunChanged)

  public:
    /// What the Edit menu's Undo acts on.
    enum class UndoTarget { text, run, nothing };

    /// The shared model; tests hand in their own.
    explicit MenuCommands(QObject* parent = nullptr);
    MenuCommands(AppModel& model, QObject* parent = nullptr);

    /// Whether the focus item is a text field or text area (which keep their own undo).
    static bool isTextEditor(const QObject* focus);
    static bool undoEnabled(bool focusIsText, bool hasUndoableRun) { return focusIsText || hasUndoableRun; }
    static UndoTarget undoTarget(bool focusIsText, bool textCanUndo, bool hasUndoableRun);

    bool hasUndoableRun() const;
    /// Undo's enabled state for a focus item. Not for bindings, which would follow the focus
    /// item only: they read `hasUndoableRun || isTextItem(focus)`.
    bool undoEnabled(QObject* focus) const;
    Q_INVOKABLE bool isTextItem(QObject* focus) const { return isTextEditor(focus); }
    Q_INVOKABLE void undo(QObject* focus);
    Q_INVOKABLE void redo(QObject* focus);

    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void previewSelectedFolder();
    Q_INVOKABLE void showHelp();
    Q_INVOKABLE void showHistory();
    Q_INVOKABLE void findDuplicates();
    Q_INVOKABLE void setAutomationPaused(bool paused);

  signals:
    void hasUndoableRunChanged();

  private:
    AppModel& m_model;
};

} // namespace sorv::app

#pragma once
// The one model of the whole interface: state and commands that every window, the tray
// icon and the launch code share. QML reaches it as the singleton `AppModel`.
//
// This is the thin start of the model: what the app's shell needs to start, open its
// window and hand outside requests on. It owns the engine facade when that could be
// opened; when opening failed it keeps no engine and `startupError` says why.
//
// Threads: main thread only, like every QObject of the interface.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

#include "model/Profile.h"

#include <memory>
#include <optional>

namespace sorv {
class Sorvane;
}

namespace sorv::app {

class AppServices;

class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// The one message the main window shows in its alert titled "Sorvane File"; empty
    /// when none. Writing the empty text closes it.
    Q_PROPERTY(QString alert READ alert WRITE setAlert NOTIFY alertChanged)
    /// Why the engine could not be opened at start-up; empty when it was.
    Q_PROPERTY(QString startupError READ startupError CONSTANT)
    Q_PROPERTY(bool hasEngine READ hasEngine CONSTANT)
    /// The sidebar selection as a key: "profile:<UUID>", "history", "duplicates", "help",
    /// or empty for none.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool automationPaused READ automationPaused NOTIFY automationPausedChanged)
    /// The run the Edit menu's Undo puts back: its id, empty when no run can be undone.
    Q_PROPERTY(QString lastUndoableRunID READ lastUndoableRunID NOTIFY lastUndoableChanged)
    /// The Edit menu's title for that undo; empty when there is none.
    Q_PROPERTY(QString undoTitle READ undoTitle NOTIFY lastUndoableChanged)

  public:
    /// Builds the model on the engine of the data folder `dataFolder`.
    AppModel(AppServices& services, const QString& dataFolder, QObject* parent = nullptr);
    ~AppModel() override;

    /// The model the program shares between its scenes, created on first use on the
    /// default data folder with the desktop's services. Tests build their own instead.
    static AppModel& shared();
    /// The QML singleton: the shared model, owned by C++.
    static AppModel* create(QQmlEngine*, QJSEngine*);

    QString alert() const { return m_alert; }
    void setAlert(const QString& text);
    QString startupError() const { return m_startupError; }
    bool hasEngine() const { return m_engine != nullptr; }
    Sorvane* engine() const { return m_engine.get(); }
    QString selection() const { return m_selection; }
    void setSelection(const QString& key);
    bool automationPaused() const { return m_automationPaused; }
    QString lastUndoableRunID() const { return m_lastUndoableRunID; }
    QString undoTitle() const { return m_undoTitle; }

    /// The first setup with that id.
    std::optional<Profile> profile(const QString& id) const;
    /// Asks the user for one folder; empty when the dialog was cancelled.
    QUrl chooseFolder(const QString& prompt, const QString& message);
    /// Adds a setup for the folder (or finds the one it has), selects it when `select`
    /// and previews a new one when `preview`.
    std::optional<Profile> addFolder(const QUrl& folder, bool select, bool preview);
    /// Opens the preview sheet of a setup and previews it in the background.
    void startPreview(const Profile& profile, RunTrigger trigger, bool temporary, bool fromOutside);

    /// A link of the app's scheme, or a file or folder opened with the app.
    Q_INVOKABLE void handle(const QUrl& url);
    /// Opens the preview of a folder handed over from outside the window.
    Q_INVOKABLE void openFolderForPreview(const QUrl& folder, bool fromOutside);
    /// Puts back a run (whole when `item` is empty).
    Q_INVOKABLE void undo(const QString& runID, const QString& item, bool renameOnClash);
    Q_INVOKABLE void setAutomationPaused(bool paused);
    /// Starts watching and the schedule; called once, after launching has finished.
    void startAutomation();
    /// Before the app quits: stops a running tidy or undo through its cancel flag and
    /// waits a few seconds at most for its current operation and last journal write;
    /// whatever is left is settled from the journal at the next start.
    void prepareToQuit();

  signals:
    void alertChanged();
    void selectionChanged();
    void automationPausedChanged();
    void lastUndoableChanged();

  private:
    AppServices& m_services;
    std::unique_ptr<Sorvane> m_engine;
    QString m_startupError;
    QString m_alert;
    QString m_selection;
    bool m_automationPaused = false;
    QString m_lastUndoableRunID;
    QString m_undoTitle;
};

} // namespace sorv::app

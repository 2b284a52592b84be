#pragma once
// The one model of the whole interface: the state every window, the tray icon and the
// launch code show, and the commands they give. QML reaches it as the singleton
// `AppModel`; the program builds it (`shared()`) before the QML engine loads.
//
// It owns the engine facade when that could be opened; when opening failed it keeps no
// engine, `startupError` says why, views show the defaults and every command that needs
// the engine does nothing.
//
// The class is one object whose members are spread over source files by subject:
//   AppModel.cpp            state, start-up, the list of folder setups, the login item,
//                           the week's summary, the last undoable run
//   AppModelRuns.cpp        previews, tidies and undos, and the journal's change counter
//   AppModelLinks.cpp       links, files opened with the app and the demo folder
//   AppModelAutomation.cpp  automatic tidying (run by `Automation`), notifications and
//                           what the tray menu shows
//   AppModelLearning.cpp    lessons, suggestions, update offers and the update check
//
// Threads: every member runs on the main thread. Previews, tidies and undos run on the
// task runner's user-initiated queue, the week's summary and the update check's signature
// on its utility queue; each hands its result back as one queued call. A preview's plan and
// a refresh's result are applied only while still the newest (`LatestOnly`); a run's end
// is always taken in, and written into the run sheet's state only while that run is shown.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "model/LatestOnly.h"
#include "model/LessonsModel.h"
#include "model/PreviewState.h"
#include "model/ProfilesModel.h"
#include "model/RunState.h"
#include "model/SuggestionsModel.h"

#include "automation/AutomationPolicy.h"
#include "automation/UpdateInfo.h"
#include "journal/JournalRecords.h"
#include "journal/Lesson.h"
#include "model/Profile.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace sorv {
class Sorvane;
struct Plan;
struct RuleFile;
} // namespace sorv

namespace sorv::app {

class AppServices;
class Automation;
class CancelSwitch;
class AutomationHost;

class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// Why the engine could not be opened at start-up; empty when it was.
    Q_PROPERTY(QString startupError READ startupError CONSTANT)
    Q_PROPERTY(bool hasEngine READ hasEngine CONSTANT)
    /// The folder setups in stored order, one row each.
    Q_PROPERTY(sorv::app::ProfilesModel* profilesModel READ profilesModel CONSTANT)
    /// What the sidebar has chosen and so what the main window's detail shows.
    Q_PROPERTY(SelectionKind selectionKind READ selectionKind NOTIFY selectionChanged)
    /// The chosen setup's id; empty unless a setup is chosen.
    Q_PROPERTY(QString selectedProfileId READ selectedProfileId NOTIFY selectionChanged)
    /// The topic the help screen opens on when it is next shown.
    Q_PROPERTY(QString helpTopic READ helpTopic NOTIFY selectionChanged)
    /// The open preview; writing null closes it.
    Q_PROPERTY(sorv::app::PreviewState* preview READ preview WRITE setPreview NOTIFY previewChanged)
    /// The tidy or undo the run sheet shows; writing null closes it.
    Q_PROPERTY(sorv::app::RunState* run READ run WRITE setRun NOTIFY runChanged)
    /// A run is shown and has neither outcome nor error yet.
    Q_PROPERTY(bool runInProgress READ runInProgress NOTIFY runInProgressChanged)
    Q_PROPERTY(bool automationPaused READ automationPaused NOTIFY automationPausedChanged)
    /// One sentence about the last finished tidy or undo; empty before the first.
    Q_PROPERTY(QString lastResult READ lastResult NOTIFY lastResultChanged)
    /// Grows by one with every change of the journal made through the app; a view that
    /// changes the journal itself raises it. Raising it re-reads lessons, suggestions, the
    /// week's summary and the last undoable run; it never goes down.
    Q_PROPERTY(int historyVersion READ historyVersion WRITE setHistoryVersion NOTIFY historyVersionChanged)
    /// The newest run that can be undone ("id", "profileName", "started", "summary"); empty
    /// when there is none.
    Q_PROPERTY(QVariantMap lastUndoable READ lastUndoableMap NOTIFY lastUndoableChanged)
    /// Its id, empty when no run can be undone.
    Q_PROPERTY(QString lastUndoableRunID READ lastUndoableRunID NOTIFY lastUndoableChanged)
    /// The Edit menu's title for that undo; empty when there is none.
    Q_PROPERTY(QString undoTitle READ undoTitle NOTIFY lastUndoableChanged)
    Q_PROPERTY(QString weekSummary READ weekSummary NOTIFY weekSummaryChanged)
    /// The learner's lessons and rule suggestions, as last read.
    Q_PROPERTY(sorv::app::LessonsModel* lessons READ lessonsModel CONSTANT)
    Q_PROPERTY(sorv::app::SuggestionsModel* suggestions READ suggestionsModel CONSTANT)
    /// A newer version on offer ("version", "url", "notes"); empty when none.
    Q_PROPERTY(QVariantMap update READ updateMap NOTIFY updateChanged)
    Q_PROPERTY(QDateTime updateCheckedAt READ updateCheckedAt NOTIFY updateChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    /// The one message the main window shows in its alert titled "Sorvane File"; empty
    /// when none. Writing the empty text closes it.
    Q_PROPERTY(QString alert READ alert WRITE setAlert NOTIFY alertChanged)
    /// The latest automation note per setup id.
    Q_PROPERTY(QVariantMap automationNotes READ automationNotes NOTIFY automationNotesChanged)
    /// Setups whose folder could not be opened by an automatic run, by id.
    Q_PROPERTY(QStringList needsAccess READ needsAccessList NOTIFY needsAccessChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)

  public:
    enum SelectionKind {
        NoSelection,
        ProfileSelection,
        HistorySelection,
        DuplicatesSelection,
        HelpSelection
    };
    Q_ENUM(SelectionKind)

    /// Builds the model on the engine of the data folder `dataFolder` and runs start-up.
    AppModel(AppServices& services, const QString& dataFolder, QObject* parent = nullptr);
    ~AppModel() override;

    /// The model the program shares between its scenes, created on first use on the
    /// default data folder with the desktop's services. Tests build their own instead.
    static AppModel& shared();
    /// Makes the shared model on other services (the Qt Quick Tests, whose dialogs must
    /// answer by script); only before the first use of `shared`.
    static void makeShared(AppServices& services);
    /// The QML singleton: the shared model, owned by C++.
    static AppModel* create(QQmlEngine*, QJSEngine*);

    /// The services the model was built with; view models reach the desktop through these.
    AppServices& services() const { return m_services; }

    // ---- State
    QString startupError() const { return m_startupError; }
    bool hasEngine() const { return m_engine != nullptr; }
    Sorvane* engine() const { return m_engine.get(); }
    const std::vector<Profile>& profiles() const { return m_profilesModel->profiles(); }
    ProfilesModel* profilesModel() const { return m_profilesModel; }
    SelectionKind selectionKind() const { return m_selectionKind; }
    QString selectedProfileId() const;
    /// Chooses what the detail shows; a setup by its id (a kind other than a setup takes
    /// no id, and a setup without a valid id is no choice).
    Q_INVOKABLE void select(SelectionKind kind, const QString& profileId = {});
    void selectProfile(const Uuid& id);
    bool isSelected(const Uuid& profileId) const {
        return m_selectionKind == ProfileSelection && m_selectedProfile == profileId;
    }
    QString helpTopic() const { return m_helpTopic; }
    PreviewState* preview() const { return m_preview; }
    void setPreview(PreviewState* preview);
    RunState* run() const { return m_run; }
    void setRun(RunState* run);
    bool runInProgress() const;
    bool automationPaused() const { return m_automationPaused; }
    QString lastResult() const { return m_lastResult; }
    int historyVersion() const { return m_historyVersion; }
    void setHistoryVersion(int version);
    const std::optional<RunRecord>& lastUndoable() const { return m_lastUndoable; }
    QVariantMap lastUndoableMap() const;
    QString lastUndoableRunID() const;
    QString undoTitle() const;
    QString weekSummary() const { return m_weekSummary; }
    const std::vector<Lesson>& lessons() const;
    const std::vector<RuleSuggestion>& suggestions() const;
    LessonsModel* lessonsModel() const { return m_lessonsModel; }
    SuggestionsModel* suggestionsModel() const { return m_suggestionsModel; }
    const std::optional<UpdateInfo>& update() const { return m_update; }
    QVariantMap updateMap() const;
    /// When the update check last had an answer; invalid before the first.
    QDateTime updateCheckedAt() const;
    bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool show);
    QString alert() const { return m_alert; }
    void setAlert(const QString& text);
    QVariantMap automationNotes() const { return m_automationNotes; }
    QStringList needsAccessList() const;
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool enabled);
    DateTime launchedAt() const { return m_launchedAt; }
    AutomationPolicy& policy() { return m_policy; }

    // ---- Folder setups
    /// The first setup with that id.
    std::optional<Profile> profile(const QString& id) const;
    std::optional<Profile> profile(const Uuid& id) const;
    /// `profile` for QML: the setup's stored JSON, empty when there is none.
    Q_INVOKABLE QString profileJson(const QString& id) const;
    /// Reads the setups again, following folders that were renamed in place.
    void reload();
    void save(const Profile& profile);
    /// `save` of a setup in its JSON form (as `profileJson` gives it); a text that does not
    /// read as a setup shows an alert and saves nothing.
    Q_INVOKABLE void saveJson(const QString& profileJson);
    /// Removes the setup; files are never touched. When the store refuses, the setup stays
    /// listed and the alert says so.
    void deleteProfile(const Profile& profile);
    Q_INVOKABLE void deleteProfile(const QString& id);
    /// Moves the setups at `from` as one block to `to` (counted before the move).
    Q_INVOKABLE void move(const QList<int>& from, int to);
    /// Asks the user for one folder; empty when the dialog was cancelled.
    Q_INVOKABLE QUrl chooseFolder(const QString& prompt, const QString& message);
    /// Adds a setup for the folder (or finds the one it has), selects it when `select`
    /// and previews a new one when `preview`.
    std::optional<Profile> addFolder(const QUrl& folder, bool select, bool preview);
    /// `addFolder` from a view: the setup's id, empty when the folder was refused.
    Q_INVOKABLE QString addFolderFromView(const QUrl& folder, bool select, bool preview);
    /// The learner leaves that item alone from now on, in every setup.
    Q_INVOKABLE void alwaysLeaveAlone(const QString& path);
    void refreshWeekSummary();
    void refreshLastUndoable();

    // ---- Previews, tidies and undos
    /// Opens the preview sheet of a setup and previews it in the background.
    void startPreview(const Profile& profile, RunTrigger trigger, bool temporary, bool fromOutside);
    /// `startPreview` of a listed setup from a view (trigger manual, not temporary, not
    /// from outside).
    Q_INVOKABLE void startPreviewOf(const QString& profileID);
    /// Tidies an approved plan (the items switched on). The plan is shared with the
    /// background work, never copied; nobody may change it afterwards.
    void execute(std::shared_ptr<const Plan> plan, const QString& title, RunTrigger trigger);
    /// Closes the open preview and tidies its plan, with the trigger the preview travelled
    /// with.
    Q_INVOKABLE void executePreview(const QString& title);
    /// A view that removed runs from the journal says so: the history counter goes up, so
    /// nothing keeps naming a run that is gone.
    void runsForgotten();
    /// Puts back a run (whole when `item` is empty).
    Q_INVOKABLE void undo(const QString& runID, const QString& item, bool renameOnClash);

    // ---- Links, opened files and the demo folder
    /// A link of the app's scheme, or a file or folder opened with the app.
    Q_INVOKABLE void handle(const QUrl& url);
    /// Opens the preview of a folder handed over from outside the window.
    Q_INVOKABLE void openFolderForPreview(const QUrl& folder, bool fromOutside);
    /// A file or folder opened with the app: a folder is previewed, a rule file offers
    /// to add its rules to a setup.
    Q_INVOKABLE void openFile(const QUrl& url);
    /// Makes the demo folder afresh with its sample files and previews it.
    Q_INVOKABLE void makeDemo();
    /// Where the demo folder lives: in a private folder of this user.
    static QString demoFolderPath();

    // ---- Automation
    Q_INVOKABLE void setAutomationPaused(bool paused);
    /// Starts watching and the schedule; called once, after launching has finished.
    void startAutomation();
    /// Brings watching in line with the setups and the pause switch.
    void refreshAutomation();
    /// A run of the setup ended (automatic, or a tidy or undo from the window): a change
    /// its watcher saw meanwhile is looked at again.
    void runEnded(const Uuid& id);
    Automation& automation() { return *m_automation; }
    /// Posts a notification when the app is installed; with `undoRunID` it offers Undo.
    void notify(const QString& title, const QString& body, const std::optional<QString>& undoRunID);
    void setLastResult(const QString& text);
    /// Before the app quits: stops a running tidy or undo through its cancel flag and
    /// waits a few seconds at most for its current operation and last journal write;
    /// whatever is left is settled from the journal at the next start.
    void prepareToQuit();

    // ---- Learning and updates
    /// Copies lessons and suggestions from the learner.
    void refreshLearning();
    void dismissSuggestion(const RuleSuggestion& suggestion);
    /// Puts the suggested rule first in its setup, selects the setup and drops the offer;
    /// a suggestion whose setup is gone is only dropped.
    void acceptSuggestion(const RuleSuggestion& suggestion);
    /// The same for the listed suggestion with that id; an id not listed does nothing.
    Q_INVOKABLE void acceptSuggestion(const QString& suggestionId);
    Q_INVOKABLE void dismissSuggestion(const QString& suggestionId);
    /// Watching or a schedule was just switched on for the setup: a waiting run may
    /// announce itself again, an installed app registers to open at login (a failure is
    /// not shown: the setup still tidies while the app runs), and the setup is previewed.
    void automationTurnedOn(const Profile& profile);
    Q_INVOKABLE void automationTurnedOn(const QString& profileId);
    /// Where the user learns how to let the app into a folder: the help topic on folder
    /// permissions, in the main window.
    Q_INVOKABLE void openPrivacySettings();
    /// The monthly check, when it is switched on and due, and no failed attempt was made
    /// in the last six hours.
    void checkForUpdatesIfDue();
    /// Asks for the latest version; `manual` answers in the alert either way.
    Q_INVOKABLE void checkForUpdates(bool manual);
    /// The app's own version.
    QString appVersion() const;
    /// Opens the offered version's download page, when the offer still passes the check.
    Q_INVOKABLE void openUpdatePage();
    /// Whether a kept offer may be shown and opened: the right product and a secure address.
    static bool isAcceptableOffer(const UpdateInfo& info);

  signals:
    void profilesChanged();
    void selectionChanged();
    void previewChanged();
    void runChanged();
    void runInProgressChanged();
    void automationPausedChanged();
    void lastResultChanged();
    void historyVersionChanged();
    void lastUndoableChanged();
    void weekSummaryChanged();
    void learningChanged();
    void updateChanged();
    void showOnboardingChanged();
    void alertChanged();
    void automationNotesChanged();
    void needsAccessChanged();
    void launchAtLoginChanged();

  private:
    // Whether the model still lives, for work on other threads that hands results back.
    struct Life {
        std::mutex lock;
        AppModel* model = nullptr;
    };
    /// Hands `action` to the main thread unless the model is gone by then. Any thread.
    static void post(const std::shared_ptr<Life>& life, std::function<void()> action);

    struct AutomationBridge; // the model as `Automation` sees it

    void setSelection(SelectionKind kind, const std::optional<Uuid>& profile, const QString& helpTopic);
    std::optional<RuleSuggestion> listedSuggestion(const QString& id) const;
    void setWeekSummary(const QString& text);
    /// Shows the main window: what a request from outside acts on lives there.
    void bringForward();
    /// The busy alert when a run is in progress (true), else nothing (false).
    bool refuseWhileBusy();
    struct PreviewResult {
        std::shared_ptr<Plan> plan;
        QString error;
        bool needsAccess = false;
    };
    void applyPreview(PreviewResult result);
    void finishTidy(const Uuid& runID, const std::optional<Uuid>& setupID, bool reveal,
                    const std::string& root, std::shared_ptr<RunOutcome> outcome, const QString& error);
    void finishUndo(const Uuid& runID, const std::optional<Uuid>& setupID, const QString& undoneRun,
                    std::shared_ptr<UndoOutcome> outcome, const QString& error);
    bool hasWatchers() const;
    void loadUpdateOffer();
    void updateChecked(const std::optional<UpdateInfo>& info, bool manual);
    void startUpAutomation();
    bool followBookmarks(Profile& profile) const;
    std::optional<Profile> setupForFolder(const std::string& path) const;
    void importRuleFile(const QString& path);
    void askRuleImport(const QString& fileName, const RuleFile& file);

    AppServices& m_services;
    std::shared_ptr<Life> m_life;
    std::shared_ptr<Sorvane> m_engine;
    QString m_startupError;
    bool m_journalReadFailed = false; // the last read of the setups failed, and said so
    DateTime m_launchedAt;
    ProfilesModel* m_profilesModel;
    SelectionKind m_selectionKind = NoSelection;
    Uuid m_selectedProfile;
    QString m_helpTopic;
    QPointer<PreviewState> m_preview;
    // Stops the open preview's background work once another preview replaces it.
    std::shared_ptr<CancelSwitch> m_previewCancel;
    QPointer<RunState> m_run;
    bool m_automationPaused = false;
    QString m_lastResult;
    int m_historyVersion = 0;
    std::optional<RunRecord> m_lastUndoable;
    QString m_weekSummary;
    LessonsModel* m_lessonsModel;
    SuggestionsModel* m_suggestionsModel;
    std::optional<UpdateInfo> m_update;
    std::optional<DateTime> m_updateCheckedAt;
    std::optional<DateTime> m_lastUpdateAttempt;
    // Links handed over lately, each with when it last came: the same link again within
    // the repeat window is one request, also among many links of one launch.
    QHash<QUrl, DateTime> m_recentLinks;
    qsizetype m_recentLinksPruneAt = 256;
    bool m_showOnboarding = false;
    QString m_alert;
    QVariantMap m_automationNotes;
    std::set<Uuid> m_needsAccess;
    AutomationPolicy m_policy;
    std::unique_ptr<AutomationHost> m_automationBridge;
    std::unique_ptr<Automation> m_automation;
    // Declared last: destroyed first, so no late result reaches a half-destroyed model.
    LatestOnly m_previewWork;
    LatestOnly m_summaryWork;
    LatestOnly m_updateWork;
};

} // namespace sorv::app

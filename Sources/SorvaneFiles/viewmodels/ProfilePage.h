#pragma once
// The folder-setup page: the one editable copy of a setup (the draft), its exchange with
// the app model, and everything the header and the cards show and change.
//
// The exchange:
//  - load: the draft becomes the stored setup of `profileId` (none: the page shows that the
//    setup is not found);
//  - reload, on every change of the model's setups: when the stored copy exists and differs
//    from the draft, the draft becomes the stored copy;
//  - autosave, on every change of the draft: when the stored copy exists and differs from
//    the draft, the draft is saved. A stored copy that is gone is never brought back, so a
//    field that commits while the page goes away after a removal writes nothing.
// Every user action builds its whole change and writes the draft once, so a half-made
// setup (a new folder with the old folder's bookmark, a time without its start date) is
// never stored and every action costs one store write. An action while there is no draft
// changes nothing.
//
// What the header looks up on the disk (the folder's safety verdict, whether it exists) is
// worked out once per source path and draft revision, not each time a binding asks.
//
// Main thread only.

#include "journal/JournalRecords.h"
#include "model/Profile.h"
#include "model/Safety.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

namespace sorv::app {

class AppModel;
class Clock;
class FileManager;

namespace setup {

/// The watch switch's label for the setup's "leave new items" days.
QString watchLabel(std::int64_t leaveRecentDays);
/// The hourly minute as the stepper shows it (":05").
QString minuteLabel(std::int64_t minute);
/// The "New items:" picker: labels and the days each stores.
struct DaysChoice {
    const char* label;
    int days;
};
inline constexpr DaysChoice kNewItemsChoices[] = {
    {"Tidy straight away", 0}, {"Leave for a day", 1}, {"Leave for 2 days", 2}, {"Leave for a week", 7}};
/// The date fields the date-folder picker offers, in order.
inline constexpr ConditionField kTokenDates[] = {ConditionField::dateAdded, ConditionField::dateCreated,
                                                 ConditionField::dateModified};
/// The alert after adding the ready-made Downloads rules, `added` of them new.
QString autopilotMessage(int added);
/// The moment the time picker shows: today in the zone (the system's when empty) at the hour
/// and minute, the next valid time in a gap, the first of repeated times; `now` when the
/// calendar cannot form that time.
DateTime timeOfDay(std::int64_t hour, std::int64_t minute, DateTime now, const std::string& zone = {});
/// The hour and minute of a moment in the zone (the system's when empty).
std::pair<int, int> hourAndMinute(DateTime at, const std::string& zone = {});
/// "Next scheduled tidy: " and the date, or empty when the schedule has no next moment.
QString nextRunLine(const Schedule& schedule, DateTime now, const std::string& zone = {});

} // namespace setup

/// One rule per row, in list order, updated in place as the draft changes.
class RuleRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ProfilePage")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        RuleIdRole = Qt::UserRole + 1,
        NameRole,
        EnabledRole,
        BuiltInRole,
        SymbolRole,
        KindRole, // the built-in kind's raw name; empty for a user rule
        TrashesRole,
        SummaryRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rules.size()); }
    /// The id of the rule in that row; empty outside the list.
    Q_INVOKABLE QString idAt(int row) const;

    /// Brings the rows in line with `rules` by inserting, removing and moving rows and by
    /// changing the rows whose rule changed.
    void follow(const std::vector<Rule>& rules);
    const std::vector<Rule>& list() const { return m_rules; }

  signals:
    void countChanged();

  private:
    std::vector<Rule> m_rules;
};

/// The five latest runs of the setup; read anew whenever the journal changes.
class RecentRunsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ProfilePage")

  public:
    enum Role { RunIdRole = Qt::UserRole + 1, SummaryRole, DetailRole, StatusRole, CanUndoRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRuns(std::vector<RunRecord> runs);

  private:
    std::vector<RunRecord> m_runs;
};

class ProfilePage : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// The setup this page shows; set once by the view that makes the page.
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    Q_PROPERTY(bool found READ found NOTIFY draftChanged)
    /// Grows with every change of the draft.
    Q_PROPERTY(int revision READ revision NOTIFY draftChanged)
    /// The draft as stored JSON, for the rule editor and rule files; a stand-by setup on
    /// the temporary folder while there is no draft.
    Q_PROPERTY(QString draftJson READ draftJson NOTIFY draftChanged)

    // Header
    Q_PROPERTY(QString name READ name NOTIFY draftChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY draftChanged)
    Q_PROPERTY(bool hasDestination READ hasDestination NOTIFY draftChanged)
    Q_PROPERTY(QString destinationPath READ destinationPath NOTIFY draftChanged)
    /// "Last tidied " and the date; empty for a setup never tidied.
    Q_PROPERTY(QString lastTidied READ lastTidied NOTIFY draftChanged)
    /// The cloud or protected verdict's text on the source folder; empty when it is fine.
    Q_PROPERTY(QString folderWarning READ folderWarning NOTIFY draftChanged)
    Q_PROPERTY(bool sourceMissing READ sourceMissing NOTIFY draftChanged)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY draftChanged)
    /// This setup's suggestions: [{id, summary}], in the learner's order.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)

    // Rules
    Q_PROPERTY(sorv::app::RuleRowsModel* rules READ rules CONSTANT)
    Q_PROPERTY(QStringList exampleNames READ exampleNames CONSTANT)
    /// The rule open in the rule editor (JSON); empty while the editor is closed.
    Q_PROPERTY(QString editingRuleJson READ editingRuleJson NOTIFY editingChanged)
    Q_PROPERTY(QString editingRuleId READ editingRuleId NOTIFY editingChanged)
    Q_PROPERTY(bool editingIsNew READ editingIsNew NOTIFY editingChanged)

    // Automation
    Q_PROPERTY(bool watch READ watch NOTIFY draftChanged)
    Q_PROPERTY(QString watchLabel READ watchLabel NOTIFY draftChanged)
    Q_PROPERTY(QStringList scheduleKinds READ scheduleKinds CONSTANT)
    Q_PROPERTY(int scheduleKind READ scheduleKind NOTIFY draftChanged)
    /// The weekday names for the values 1 (Sunday) to 7, in the locale's words.
    Q_PROPERTY(QStringList weekdayNames READ weekdayNames CONSTANT)
    Q_PROPERTY(int weekday READ weekday NOTIFY draftChanged)
    /// The hour and minute the time picker shows.
    Q_PROPERTY(int shownHour READ shownHour NOTIFY draftChanged)
    Q_PROPERTY(int shownMinute READ shownMinute NOTIFY draftChanged)
    Q_PROPERTY(int minute READ minute NOTIFY draftChanged)
    Q_PROPERTY(QString minuteLabel READ minuteLabel NOTIFY draftChanged)
    /// "Next scheduled tidy: " and the date; empty without a next moment.
    Q_PROPERTY(QString nextRun READ nextRun NOTIFY draftChanged)
    Q_PROPERTY(bool automates READ automates NOTIFY draftChanged)
    Q_PROPERTY(bool sourceIsCloud READ sourceIsCloud NOTIFY draftChanged)
    Q_PROPERTY(bool allowCloud READ allowCloud NOTIFY draftChanged)
    Q_PROPERTY(bool allowTrash READ allowTrash NOTIFY draftChanged)
    Q_PROPERTY(QString maxItemsText READ maxItemsText NOTIFY draftChanged)
    /// The latest automation note of this setup; empty when none.
    Q_PROPERTY(QString note READ note NOTIFY modelStateChanged)
    Q_PROPERTY(bool needsAccess READ needsAccess NOTIFY modelStateChanged)

    // Options
    Q_PROPERTY(QStringList layoutLabels READ layoutLabels CONSTANT)
    Q_PROPERTY(QStringList newItemsLabels READ newItemsLabels CONSTANT)
    Q_PROPERTY(QStringList clashLabels READ clashLabels CONSTANT)
    Q_PROPERTY(QStringList tokenDateLabels READ tokenDateLabels CONSTANT)
    /// The picker entries of the stored values; -1 when the stored value is not listed.
    Q_PROPERTY(int layoutIndex READ layoutIndex NOTIFY draftChanged)
    Q_PROPERTY(int newItemsIndex READ newItemsIndex NOTIFY draftChanged)
    Q_PROPERTY(int clashIndex READ clashIndex NOTIFY draftChanged)
    Q_PROPERTY(int tokenDateIndex READ tokenDateIndex NOTIFY draftChanged)
    /// The switches' values by field name ("includeSubfolders", ...).
    Q_PROPERTY(QVariantMap switches READ switches NOTIFY draftChanged)

    // Recent tidies
    Q_PROPERTY(sorv::app::RecentRunsModel* recent READ recent CONSTANT)

  public:
    explicit ProfilePage(QObject* parent = nullptr);
    ProfilePage(AppModel& model, Clock& clock, FileManager& fileManager, QObject* parent = nullptr);
    ~ProfilePage() override;

    QString profileId() const { return m_profileId; }
    void setProfileId(const QString& id);
    bool found() const { return m_draft.has_value(); }
    int revision() const { return m_revision; }
    const std::optional<Profile>& draft() const { return m_draft; }
    QString draftJson() const;

    QString name() const;
    QString sourcePath() const;
    bool hasDestination() const;
    QString destinationPath() const;
    QString lastTidied() const;
    QString folderWarning() const;
    bool sourceMissing() const;
    QString removeTitle() const;
    QVariantList suggestions() const;

    RuleRowsModel* rules() { return &m_rules; }
    QStringList exampleNames() const;
    QString editingRuleJson() const;
    QString editingRuleId() const;
    bool editingIsNew() const { return m_editingIsNew; }
    const std::optional<Rule>& editing() const { return m_editing; }

    bool watch() const;
    QString watchLabel() const;
    QStringList scheduleKinds() const;
    int scheduleKind() const;
    QStringList weekdayNames() const;
    int weekday() const;
    int shownHour() const;
    int shownMinute() const;
    int minute() const;
    QString minuteLabel() const;
    QString nextRun() const;
    bool automates() const;
    bool sourceIsCloud() const;
    bool allowCloud() const;
    bool allowTrash() const;
    QString maxItemsText() const;
    QString note() const;
    bool needsAccess() const;

    QStringList layoutLabels() const;
    QStringList newItemsLabels() const;
    QStringList clashLabels() const;
    QStringList tokenDateLabels() const;
    int layoutIndex() const;
    int newItemsIndex() const;
    int clashIndex() const;
    int tokenDateIndex() const;
    QVariantMap switches() const;

    RecentRunsModel* recent() { return &m_recent; }

    // ---- Header
    /// The name as typed, one save per keystroke.
    Q_INVOKABLE void setName(const QString& name);
    Q_INVOKABLE void chooseSource();
    Q_INVOKABLE void chooseDestination();
    Q_INVOKABLE void resetDestination();
    /// Shows the folder of a folder line in the file manager ("~" expanded).
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE void previewAndTidy();
    Q_INVOKABLE void acceptSuggestion(const QString& id);
    Q_INVOKABLE void dismissSuggestion(const QString& id);
    /// Removes the setup (never its files).
    Q_INVOKABLE void removeSetup();

    // ---- Rules
    Q_INVOKABLE void editNewRule();
    Q_INVOKABLE void editExample(int index);
    Q_INVOKABLE void editRule(const QString& ruleId);
    Q_INVOKABLE void closeEditor();
    /// The rule the editor saved, in place of the rule of its id or, new, at the top.
    Q_INVOKABLE void mergeSavedRule(const QString& ruleJson);
    Q_INVOKABLE void addDownloadsAutopilot();
    Q_INVOKABLE void addDesktopArchive();
    Q_INVOKABLE void setAllEnabled(bool enabled);
    Q_INVOKABLE void setRuleEnabled(const QString& ruleId, bool enabled);
    Q_INVOKABLE void moveRuleBy(const QString& ruleId, int offset);
    Q_INVOKABLE void moveRuleTo(const QString& ruleId, int position);
    Q_INVOKABLE void duplicateRule(const QString& ruleId);
    Q_INVOKABLE void deleteRule(const QString& ruleId);
    Q_INVOKABLE void makeEditableCopy(const QString& ruleId);
    /// Takes the rules of a setup in JSON (a draft with imported rules) into the draft; an
    /// unreadable text changes nothing.
    Q_INVOKABLE void takeRulesFromJson(const QString& profileJson);

    // ---- Automation
    Q_INVOKABLE void resumeAutomation();
    Q_INVOKABLE void setWatch(bool on);
    Q_INVOKABLE void setScheduleKind(int index);
    Q_INVOKABLE void setWeekday(int weekday);
    /// The time picked for a daily or weekly schedule.
    Q_INVOKABLE void pickTime(int hour, int minute);
    Q_INVOKABLE void setMinute(int minute);
    Q_INVOKABLE void turnOnOpenAtLogin();
    Q_INVOKABLE void setAllowCloud(bool on);
    Q_INVOKABLE void setAllowTrash(bool on);
    /// Text in the locale's integer form; text that does not read as one changes nothing.
    Q_INVOKABLE void setMaxItemsText(const QString& text);
    Q_INVOKABLE void grantAccess();

    // ---- Options
    Q_INVOKABLE void setLayoutIndex(int index);
    Q_INVOKABLE void setNewItemsIndex(int index);
    Q_INVOKABLE void setClashIndex(int index);
    Q_INVOKABLE void setTokenDateIndex(int index);
    /// Writes one switch of the options by its field name.
    Q_INVOKABLE void setSwitch(const QString& field, bool on);

    // ---- Recent tidies
    Q_INVOKABLE void undoRun(const QString& runId);
    Q_INVOKABLE void showAllHistory();

  signals:
    void profileIdChanged();
    void draftChanged();
    void editingChanged();
    void suggestionsChanged();
    void modelStateChanged();

  private:
    struct SourceFacts {
        std::string path;
        int revision = -1;
        FolderCheck check;
        bool exists = true;
    };

    /// Applies `edit` to a copy of the draft and writes the draft once when it changed.
    template <class Edit> void change(Edit&& edit);
    void setDraft(std::optional<Profile> draft);
    void reload();
    void autosave();
    void readRecent();
    void openEditor(Rule rule, bool isNew);
    /// The folder the user picked for a line; absent when cancelled or refused (the refusal
    /// goes to the alert).
    std::optional<std::string> chooseFolder(const QString& prompt, const QString& message);
    const SourceFacts& sourceFacts() const;
    Profile draftOrBlank() const;

    AppModel& m_model;
    Clock& m_clock;
    FileManager& m_fileManager;
    QString m_profileId;
    std::optional<Profile> m_draft;
    int m_revision = 0;
    std::optional<Rule> m_editing;
    bool m_editingIsNew = false;
    RuleRowsModel m_rules;
    RecentRunsModel m_recent;
    mutable SourceFacts m_facts;
};

} // namespace sorv::app

/*
 * Presents one stored folder setup to QML: its header, rules, automation, options and latest runs.
 * An edit passes a lambda to change(), which applies it to a copy, and a copy that differs goes on
 * to setDraft(), where the rule rows, the signals and the save follow in a fixed order. Changes
 * from elsewhere arrive as AppModel signals, through reload() and readRecent(). The getters read
 * the draft and take the time from the injected clock, while the setup functions hold the wording
 * and calendar work without needing a page. setProfileId() has to come first, since until then
 * there is no draft to edit.
 */
#include "viewmodels/ProfilePage.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/FolderBookmark.h"
#include "model/Formatting.h"
#include "ports/Clock.h"
#include "ports/FileManager.h"

#include "automation/Scheduler.h"
#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#include "values/LocalTime.h"
#include "values/TextKey.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace sorv::app {

namespace {

// Copies by length, so the view needs no terminating zero; the bytes are read as UTF-8.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The page's own getters pass no zone, so they work in the system's; a caller that names one gets
// results independent of the machine's setting.
std::string zoneOrSystem(const std::string& zone) {
    return zone.empty() ? LocalTime::zoneId() : zone;
}

// Pairs the name QML uses with a pointer to the member it stands for, so switches() and
// setSwitch() share one table and a new switch needs only a new row there.
struct SwitchField {
    const char* name;
    bool SorvOptions::*field;
};
// The options' switches, by the field each writes.
constexpr SwitchField kSwitches[] = {
    {"includeSubfolders", &SorvOptions::includeSubfolders},
    {"removeEmptyFolders", &SorvOptions::removeEmptyFolders},
    {"datedOutputFolder", &SorvOptions::datedOutputFolder},
    {"skipTaggedItems", &SorvOptions::skipTaggedItems},
    {"onlyTaggedItems", &SorvOptions::onlyTaggedItems},
    {"skipHiddenFiles", &SorvOptions::skipHiddenFiles},
    {"revealWhenDone", &SorvOptions::revealWhenDone},
};

// Position of the first equal entry, or -1 when the value is not in the list, which the index
// getters hand on to the picker as "nothing selected".
template <class List, class Value> int indexIn(const List& list, const Value& value) {
    const auto it = std::find(std::begin(list), std::end(list), value);
    return it == std::end(list) ? -1 : int(it - std::begin(list));
}

// Keeps the order of the list, because the setters use the picker's index to look up the value in
// that same list.
template <class List> QStringList labels(const List& list) {
    QStringList out;
    for (const auto& value : list)
        out.append(q(label(value)));
    return out;
}

// Absent when the text does not parse as an id, as with the empty profile id of a page not yet
// given one.
std::optional<Uuid> uuid(const QString& text) {
    return Uuid::parse(text.toStdString());
}

QString ruleJson(const Rule& rule) {
    return QString::fromStdString(json::dump(toJson(rule)));
}

} // namespace

namespace setup {

// Zero and negative days both mean no waiting. 1 gives "a day" and 7 gives "7 days", so the
// singular needs its own branch.
QString watchLabel(std::int64_t leaveRecentDays) {
    if (leaveRecentDays <= 0) return QStringLiteral("Tidy new items a few seconds after they arrive");
    const QString start = QStringLiteral("Tidy new items automatically, once they’ve been here ");
    if (leaveRecentDays == 1) return start + QStringLiteral("a day");
    return start + QString::number(leaveRecentDays) + QStringLiteral(" days");
}

// Pads to two digits in base 10: 5 becomes ":05" and 30 becomes ":30".
QString minuteLabel(std::int64_t minute) {
    return QStringLiteral(":%1").arg(minute, 2, 10, QLatin1Char('0'));
}

// The count covers only rules that were not in the list before, so adding the set a second time
// gives 0 and the first message.
QString autopilotMessage(int added) {
    if (added == 0) return QStringLiteral("These rules are already in this folder’s list.");
    return QStringLiteral("Added ") + q(Plural::of(added, "rule")) +
           QStringLiteral(" at the top. Preview shows exactly what they’d do before anything moves.");
}

// Works through the scheduler rather than setting hour and minute on the calendar, so the picker
// agrees with the schedule about times that a clock change skips or repeats.
DateTime timeOfDay(std::int64_t hour, std::int64_t minute, DateTime now, const std::string& zone) {
    auto calendar = Scheduler::calendar(zoneOrSystem(zone));
    if (!calendar) return now;
    // Today's moment at that time is the daily schedule's next moment after the day began.
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds and DateTime in seconds, hence the factor here and the division
    // further down.
    calendar->setTime(now.unix() * 1000.0, status);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate dayStart = calendar->getTime(status);
    // ICU calls leave an error status as it is and do no work once it is set, so this one test
    // covers setTime() as well as getTime().
    if (U_FAILURE(status)) return now;
    Schedule daily;
    daily.kind = ScheduleKind::daily;
    daily.hour = hour;
    daily.minute = minute;
    // Starts one second before midnight, so that a time of 00:00 is found today and not a day
    // later when the search looks strictly after the given moment.
    const auto next = Scheduler::nextOccurrence(daily, DateTime::fromUnix(dayStart / 1000.0 - 1), *calendar);
    return next ? *next : now;
}

// Falls back to 9:00 when the calendar cannot be made or read, the same time the page shows
// without a draft.
std::pair<int, int> hourAndMinute(DateTime at, const std::string& zone) {
    auto calendar = Scheduler::calendar(zoneOrSystem(zone));
    if (!calendar) return {9, 0};
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(at.unix() * 1000.0, status);
    const int hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    const int minute = calendar->get(UCAL_MINUTE, status);
    if (U_FAILURE(status)) return {9, 0};
    return {hour, minute};
}

// An empty line covers both a calendar that could not be made and a schedule without a next
// moment, such as one that is off.
QString nextRunLine(const Schedule& schedule, DateTime now, const std::string& zone) {
    auto calendar = Scheduler::calendar(zoneOrSystem(zone));
    if (!calendar) return {};
    const auto next = Scheduler::nextOccurrence(schedule, now, *calendar);
    if (!next) return {};
    return QStringLiteral("Next scheduled tidy: ") + fmt::relativeDateTime(*next);
}

} // namespace setup

// ---- Rule rows

int RuleRowsModel::rowCount(const QModelIndex& parent) const {
    // A list has rows only under the invalid root index; a valid parent is a row, and rows have no
    // children.
    return parent.isValid() ? 0 : int(m_rules.size());
}

QVariant RuleRowsModel::data(const QModelIndex& index, int role) const {
    // Rejects an invalid index, one of another model and one past the end, so the vector is read
    // only inside its range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Rule& rule = m_rules[std::size_t(index.row())];
    switch (role) {
    case RuleIdRole:
        return q(rule.id.text());
    case NameRole:
        return QString::fromStdString(rule.name);
    case EnabledRole:
        return rule.enabled;
    case BuiltInRole:
        return rule.builtIn.has_value();
    case SymbolRole:
        // A built-in rule brings its own symbol. For a user rule the symbol depends on whether it
        // trashes, so it can change when the rule's actions are edited.
        if (rule.builtIn) return q(symbol(*rule.builtIn));
        return rule.trashes() ? QStringLiteral("trash") : QStringLiteral("wand.and.stars");
    case KindRole:
        return rule.builtIn ? q(raw(*rule.builtIn)) : QString();
    case TrashesRole:
        return rule.trashes();
    case SummaryRole:
        return QString::fromStdString(rule.summary());
    default:
        return {};
    }
}

// Takes a plain row number, -1 included, and gives an empty id outside the list; the page's rule
// methods find no rule for an empty id.
QString RuleRowsModel::idAt(int row) const {
    return row >= 0 && row < int(m_rules.size()) ? q(m_rules[std::size_t(row)].id.text()) : QString();
}

// These are the names delegates bind to, so renaming one here means changing the QML that reads
// it.
QHash<int, QByteArray> RuleRowsModel::roleNames() const {
    return {{RuleIdRole, "ruleId"},   {NameRole, "name"},      {EnabledRole, "ruleEnabled"},
            {BuiltInRole, "builtIn"}, {SymbolRole, "symbol"},  {KindRole, "kind"},
            {TrashesRole, "trashes"}, {SummaryRole, "summary"}};
}

namespace {
// Whether a row would show the same: a stored rule list comes back with new ids inside its
// built-in rules, which no row shows.
bool showsSame(const Rule& a, const Rule& b) {
    // The rule's own id is not compared, because follow() has already paired the two rules by it.
    // A role added to data() that shows something else needs its comparison here, or its rows go
    // stale.
    return a.name == b.name && a.enabled == b.enabled && a.builtIn == b.builtIn &&
           a.trashes() == b.trashes() && a.summary() == b.summary();
}
} // namespace

// Changes the rows step by step so that views keep their delegates, focus and scroll position,
// which a reset would lose. First the rows whose id is gone are removed, then each place from the
// top gets its rule. Rows A B C brought to C A D: B goes, leaving A C; C moves to row 0; A already
// fits at row 1; D is inserted at row 2.
void RuleRowsModel::follow(const std::vector<Rule>& rules) {
    const int before = int(m_rules.size());
    auto inNew = [&](const Uuid& id) {
        return std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == id; });
    };
    // Runs from the end, so that erasing a row does not shift the ones still to be looked at.
    for (int i = int(m_rules.size()) - 1; i >= 0; --i) {
        if (inNew(m_rules[std::size_t(i)].id)) continue;
        beginRemoveRows({}, i, i);
        m_rules.erase(m_rules.begin() + i);
        endRemoveRows();
    }
    for (int i = 0; i < int(rules.size()); ++i) {
        const Rule& wanted = rules[std::size_t(i)];
        if (i < int(m_rules.size()) && m_rules[std::size_t(i)].id == wanted.id) {
            const bool same = showsSame(m_rules[std::size_t(i)], wanted);
            // Stored even when the row looks the same, because ids inside the rule may differ and
            // list() has to return the current rule.
            m_rules[std::size_t(i)] = wanted;
            if (!same) emit dataChanged(index(i), index(i));
            continue;
        }
        // Rows above i are settled, so the search starts at i. The limit keeps the start iterator
        // within the vector.
        const auto later =
            std::find_if(m_rules.begin() + std::min<std::ptrdiff_t>(i, std::ptrdiff_t(m_rules.size())),
                         m_rules.end(), [&](const Rule& r) { return r.id == wanted.id; });
        if (later != m_rules.end()) {
            const int from = int(later - m_rules.begin());
            // The rule was not at row i, or the branch above would have taken it, so it lies
            // further down and the move goes upwards. That matters because Qt refuses a move onto
            // the row's own place, and because for an upward move the destination is simply the
            // new row number.
            beginMoveRows({}, from, from, {}, i);
            // Taken out before the erase, which invalidates the iterator and destroys the element
            // it points to.
            Rule moved = std::move(*later);
            m_rules.erase(later);
            m_rules.insert(m_rules.begin() + i, std::move(moved));
            endMoveRows();
            const bool same = showsSame(m_rules[std::size_t(i)], wanted);
            m_rules[std::size_t(i)] = wanted;
            if (!same) emit dataChanged(index(i), index(i));
        } else {
            beginInsertRows({}, i, i);
            m_rules.insert(m_rules.begin() + i, wanted);
            endInsertRows();
        }
    }
    // Rows left over hold ids the new list had twice.
    if (m_rules.size() > rules.size()) {
        // Rows A A brought to a list with one A: both pass the id test, the first settles at row 0
        // and the second is removed here.
        beginRemoveRows({}, int(rules.size()), int(m_rules.size()) - 1);
        m_rules.resize(rules.size());
        endRemoveRows();
    }
    // Sent once, after the last step, so a binding on count never sees a length from halfway
    // through. Replacing one rule by another leaves the count alone and sends nothing.
    if (before != int(m_rules.size())) emit countChanged();
}

// ---- Recent runs

int RecentRunsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_runs.size());
}

QVariant RecentRunsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const RunRecord& run = m_runs[std::size_t(index.row())];
    switch (role) {
    case RunIdRole:
        return QString::fromStdString(run.id);
    case SummaryRole:
        return QString::fromStdString(run.summary());
    case DetailRole:
        // Three parts joined by middle dots: when the run started, what triggered it and how it
        // ended.
        return fmt::relativeDateTime(run.started) + QStringLiteral(" · ") + q(label(run.trigger)) +
               QStringLiteral(" · ") + q(label(run.status));
    case StatusRole:
        // The raw value, for QML to compare with; the wording for people is in the detail role.
        return q(raw(run.status));
    case CanUndoRole:
        return run.canUndo();
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentRunsModel::roleNames() const {
    return {{RunIdRole, "runId"},
            {SummaryRole, "summary"},
            {DetailRole, "detail"},
            {StatusRole, "status"},
            {CanUndoRole, "canUndo"}};
}

void RecentRunsModel::setRuns(std::vector<RunRecord> runs) {
    // The card is built anew with each change of the journal: one reset, at most five rows.
    beginResetModel();
    // Has to sit between the begin and end calls, since views drop their old rows at the first and
    // read the new ones at the second.
    m_runs = std::move(runs);
    endResetModel();
}

// ---- The page

ProfilePage::ProfilePage(QObject* parent)
    : ProfilePage(AppModel::shared(), AppModel::shared().services().clock(),
                  AppModel::shared().services().fileManager(), parent) {}

// Keeps references and owns none of the three, so they must outlive the page. Tests or other
// callers can hand in their own clock and file manager here. Qt ends the connections when the page
// is destroyed.
ProfilePage::ProfilePage(AppModel& model, Clock& clock, FileManager& fileManager, QObject* parent)
    : QObject(parent), m_model(model), m_clock(clock), m_fileManager(fileManager) {
    connect(&m_model, &AppModel::profilesChanged, this, &ProfilePage::reload);
    connect(&m_model, &AppModel::learningChanged, this, &ProfilePage::suggestionsChanged);
    connect(&m_model, &AppModel::historyVersionChanged, this, &ProfilePage::readRecent);
    // Notes and access are read from the model on demand and are not part of the draft, so these
    // two signals only tell QML to ask again.
    connect(&m_model, &AppModel::automationNotesChanged, this, &ProfilePage::modelStateChanged);
    connect(&m_model, &AppModel::needsAccessChanged, this, &ProfilePage::modelStateChanged);
}

ProfilePage::~ProfilePage() = default;

void ProfilePage::setProfileId(const QString& id) {
    if (id == m_profileId) return;
    // Set before the draft, because autosave() looks up the stored copy by this id. With the old
    // id still in place it would compare the new draft with the previous setup and save.
    m_profileId = id;
    emit profileIdChanged();
    // Loading: opening a page never writes, since the loaded draft equals the stored copy.
    setDraft(m_model.profile(m_profileId));
    readRecent();
    emit suggestionsChanged();
    emit modelStateChanged();
}

// The comparison is what keeps an action without effect quiet: an unknown rule id or a value set
// to what it already was brings no new revision, no signal and no save. The edit runs at most
// once, so it may move from what it captures.
template <class Edit> void ProfilePage::change(Edit&& edit) {
    if (!m_draft) return;
    Profile copy = *m_draft;
    edit(copy);
    if (copy == *m_draft) return;
    setDraft(std::move(copy));
}

// The order matters. The revision grows first, so a binding that reacts to draftChanged gets fresh
// folder facts; the rows are brought in line before the signal, so rules and draft agree; saving
// comes last, when the page is already consistent. An absent draft empties the rows.
void ProfilePage::setDraft(std::optional<Profile> draft) {
    m_draft = std::move(draft);
    ++m_revision;
    m_rules.follow(m_draft ? m_draft->rules : std::vector<Rule>{});
    emit draftChanged();
    autosave();
}

void ProfilePage::reload() {
    const auto stored = m_model.profile(m_profileId);
    // A removed setup keeps its last draft, so the page does not go blank while it is being
    // closed.
    if (!stored) return;
    // After the page's own save the two copies are equal and the exchange ends here, which stops
    // save and reload from calling each other forever. A page opened on an id with no setup gets
    // its draft here once one is stored.
    if (!m_draft || *m_draft != *stored) setDraft(*stored);
}

void ProfilePage::autosave() {
    if (!m_draft) return;
    const auto stored = m_model.profile(m_profileId);
    // A setup that is gone stays gone: no edit on its page may store it again.
    if (!stored || *stored == *m_draft) return;
    m_model.save(*m_draft);
}

void ProfilePage::readRecent() {
    std::vector<RunRecord> runs;
    // Without an engine or a readable id the list stays empty, and the rows of a previously shown
    // setup are still cleared below.
    const auto id = uuid(m_profileId);
    if (m_model.engine() && id) {
        try {
            runs = m_model.engine()->store().runs(5, *id);
        } catch (const std::exception&) {
            // A journal that cannot be read shows as one with nothing in it.
        }
    }
    m_recent.setRuns(std::move(runs));
}

// Gives the rule editor readable JSON even when no setup is found. This blank is built for each
// call and never becomes the draft, so nothing stores it.
Profile ProfilePage::draftOrBlank() const {
    if (m_draft) return *m_draft;
    Profile blank;
    blank.name.clear();
    blank.rules = BuiltInRules::all();
    // The editor's stand-by folder: this user's private folder, never the shared /tmp.
    blank.sourcePath = QFileInfo(AppModel::demoFolderPath()).path().toStdString();
    return blank;
}

QString ProfilePage::draftJson() const {
    return QString::fromStdString(json::dump(toJson(draftOrBlank())));
}

// ---- Header

QString ProfilePage::name() const {
    return m_draft ? QString::fromStdString(m_draft->name) : QString();
}

QString ProfilePage::sourcePath() const {
    return m_draft ? QString::fromStdString(m_draft->sourcePath) : QString();
}

// Also the guard for destinationPath(), which reads the optional only after this says it holds a
// value.
bool ProfilePage::hasDestination() const {
    return m_draft && m_draft->destinationPath.has_value();
}

QString ProfilePage::destinationPath() const {
    return hasDestination() ? QString::fromStdString(*m_draft->destinationPath) : QString();
}

QString ProfilePage::lastTidied() const {
    if (!m_draft || !m_draft->lastRun) return {};
    return QStringLiteral("Last tidied ") + fmt::relativeDateTime(*m_draft->lastRun);
}

// A const getter that fills a mutable cache. The cached revision starts at -1 and the page's at 0,
// so the first call always does the lookup. A change on the disk alone does not renew the facts;
// the next draft change does.
const ProfilePage::SourceFacts& ProfilePage::sourceFacts() const {
    const std::string path = m_draft ? m_draft->sourceURL() : std::string();
    if (m_facts.revision != m_revision || m_facts.path != path) {
        m_facts.path = path;
        m_facts.revision = m_revision;
        m_facts.check = Safety::check(path);
        m_facts.exists = !path.empty() && QFileInfo::exists(QString::fromStdString(path));
    }
    return m_facts;
}

QString ProfilePage::folderWarning() const {
    if (!m_draft) return {};
    const auto message = sourceFacts().check.message();
    return message ? QString::fromStdString(*message) : QString();
}

// False without a draft: a setup that was not found is reported by found(), not as a missing
// folder.
bool ProfilePage::sourceMissing() const {
    return m_draft && !sourceFacts().exists;
}

QString ProfilePage::removeTitle() const {
    return QStringLiteral("Remove “") + fmt::shown(name()) + QStringLiteral("”?");
}

QVariantList ProfilePage::suggestions() const {
    QVariantList list;
    if (!m_draft) return list;
    for (const RuleSuggestion& s : m_model.suggestions())
        if (s.profileID == m_draft->id)
            list.append(QVariantMap{{QStringLiteral("id"), q(s.id.text())},
                                    {QStringLiteral("summary"), QString::fromStdString(s.summary())}});
    return list;
}

void ProfilePage::setName(const QString& name) {
    change([&](Profile& p) { p.name = name.toStdString(); });
}

// An empty URL means the dialog was cancelled and ends quietly. A protected folder is refused with
// the check's own text as the alert. Other verdicts pass, and the header can then show their
// message through folderWarning().
std::optional<std::string> ProfilePage::chooseFolder(const QString& prompt, const QString& message) {
    const QUrl url = m_model.chooseFolder(prompt, message);
    if (url.isEmpty()) return std::nullopt;
    const std::string path = url.toLocalFile().toStdString();
    const FolderCheck check = Safety::check(path);
    if (check.isProtected()) {
        m_model.setAlert(QString::fromStdString(check.text));
        return std::nullopt;
    }
    return path;
}

void ProfilePage::chooseSource() {
    const auto path = chooseFolder(QStringLiteral("Choose"), QStringLiteral("Choose the folder to tidy"));
    if (!path) return;
    // The draft as it is now: the dialog's own event loop may have brought a newer one.
    const auto mark = bookmark::make(*path);
    change([&](Profile& p) {
        p.sourcePath = *path;
        p.sourceBookmark = mark;
    });
}

void ProfilePage::chooseDestination() {
    const auto path = chooseFolder(QStringLiteral("Use"), QStringLiteral("Choose where tidied items go"));
    if (!path) return;
    // Made before the edit, so that path and bookmark enter the draft together, in one save.
    const auto mark = bookmark::make(*path);
    change([&](Profile& p) {
        p.destinationPath = *path;
        p.destinationBookmark = mark;
    });
}

void ProfilePage::resetDestination() {
    change([](Profile& p) {
        p.destinationPath.reset();
        p.destinationBookmark.reset();
    });
}

// For "~/Downloads" the text after the tilde, "/Downloads", is appended to the home path, and a
// lone "~" gives the home path itself. Any other text, "~name/x" included, is passed on as it is.
void ProfilePage::reveal(const QString& path) {
    QString full = path;
    if (full == QLatin1String("~") || full.startsWith(QLatin1String("~/")))
        full = QDir::homePath() + full.mid(1);
    m_fileManager.reveal(full);
}

// Hands over the draft itself, so the preview uses exactly the rules and folders the page shows.
void ProfilePage::previewAndTidy() {
    if (m_draft) m_model.startPreview(*m_draft, RunTrigger::manual, false, false);
}

namespace {
// A copy: the model's list changes under the call that acts on it.
std::optional<RuleSuggestion> suggestionById(const AppModel& model, const QString& id) {
    // QML knows a suggestion only by its id text. One that has meanwhile left the model's list
    // gives nothing, and accepting or dismissing it then has no effect.
    for (const RuleSuggestion& s : model.suggestions())
        if (q(s.id.text()) == id) return s;
    return std::nullopt;
}
} // namespace

void ProfilePage::acceptSuggestion(const QString& id) {
    if (const auto s = suggestionById(m_model, id)) m_model.acceptSuggestion(*s);
}

void ProfilePage::dismissSuggestion(const QString& id) {
    if (const auto s = suggestionById(m_model, id)) m_model.dismissSuggestion(*s);
}

void ProfilePage::removeSetup() {
    // Passes a temporary copy, so the argument stays intact even if signals sent during the call
    // replace the draft.
    if (m_draft) m_model.deleteProfile(Profile(*m_draft));
}

// ---- Rules

QStringList ProfilePage::exampleNames() const {
    // In the order of the examples, since editExample() takes the position in this list.
    QStringList names;
    for (const Rule& rule : BuiltInRules::examples())
        names.append(QString::fromStdString(rule.name));
    return names;
}

QString ProfilePage::editingRuleJson() const {
    return m_editing ? ruleJson(*m_editing) : QString();
}

QString ProfilePage::editingRuleId() const {
    return m_editing ? q(m_editing->id.text()) : QString();
}

// Takes the rule by value, because it may come from the draft's list, which can change while the
// editor is open. Both fields are set before the one signal, so QML never sees a new rule with the
// old flag.
void ProfilePage::openEditor(Rule rule, bool isNew) {
    m_editingIsNew = isNew;
    m_editing = std::move(rule);
    emit editingChanged();
}

void ProfilePage::closeEditor() {
    if (!m_editing) return;
    m_editing.reset();
    emit editingChanged();
}

// The rule lives only in the editor until mergeSavedRule() brings it back, so closing the editor
// leaves no trace in the draft. It starts with one condition and one move action.
void ProfilePage::editNewRule() {
    Rule rule;
    rule.name = "New rule";
    rule.enabled = true;
    rule.match = MatchMode::all;
    rule.conditions = {Condition::starter(ConditionField::name)};
    rule.actions = {RuleAction{Uuid::random(), ActionKind::move, {}}};
    openEditor(std::move(rule), true);
}

void ProfilePage::editExample(int index) {
    const auto& examples = BuiltInRules::examples();
    if (index < 0 || index >= int(examples.size())) return;
    Rule copy = examples[std::size_t(index)];
    // A fresh id lets the same example be added more than once: with the example's own id,
    // mergeSavedRule() would overwrite the earlier copy.
    copy.id = Uuid::random();
    openEditor(std::move(copy), true);
}

// An unknown id or a rule that is not editable leaves the editor as it was; makeEditableCopy() is
// the way to change such a rule.
void ProfilePage::editRule(const QString& ruleId) {
    if (!m_draft) return;
    for (const Rule& rule : m_draft->rules)
        if (q(rule.id.text()) == ruleId && rule.isEditable()) return openEditor(rule, false);
}

// Text that does not parse, or parses to something other than a rule, is dropped before the draft
// is touched. The editor is not closed here; that is closeEditor()'s part.
void ProfilePage::mergeSavedRule(const QString& json) {
    if (!m_draft) return;
    Rule saved;
    try {
        saved = json::as<Rule>(json::parse(json.toStdString()));
    } catch (const std::exception&) {
        return;
    }
    // The rule is looked up by id in the draft as it is now, so it is found even if it was moved
    // while being edited. If it was deleted in the meantime, saving puts it back at the top.
    change([&](Profile& p) {
        const auto it =
            std::find_if(p.rules.begin(), p.rules.end(), [&](const Rule& r) { return r.id == saved.id; });
        if (it != p.rules.end())
            *it = saved;
        else
            p.rules.insert(p.rules.begin(), saved);
    });
}

void ProfilePage::addDownloadsAutopilot() {
    if (!m_draft) return;
    // Collected outside the edit, because the alert needs the count. With three ready-made rules
    // of which one is already listed, two are added and the message speaks of two.
    std::vector<Rule> missing;
    for (Rule& rule : BuiltInRules::downloadsAutopilot())
        if (std::none_of(m_draft->rules.begin(), m_draft->rules.end(),
                         [&](const Rule& r) { return r.id == rule.id; }))
            missing.push_back(std::move(rule));
    const int added = int(missing.size());
    // Inserted as one block, so the new rules keep their order among themselves. An empty block
    // leaves the draft equal and saves nothing, but the alert still appears.
    change([&](Profile& p) { p.rules.insert(p.rules.begin(), missing.begin(), missing.end()); });
    m_model.setAlert(setup::autopilotMessage(added));
}

// The id is the test, so a second call adds nothing, and a rule the user has switched off is not
// added again beside it.
void ProfilePage::addDesktopArchive() {
    change([](Profile& p) {
        const Rule archive = BuiltInRules::desktopArchive();
        if (std::none_of(p.rules.begin(), p.rules.end(), [&](const Rule& r) { return r.id == archive.id; }))
            p.rules.insert(p.rules.begin(), archive);
    });
}

// Applies to built-in and user rules alike and leaves their order alone.
void ProfilePage::setAllEnabled(bool enabled) {
    change([&](Profile& p) {
        for (Rule& rule : p.rules)
            rule.enabled = enabled;
    });
}

namespace {
// Compares ids as text, the form in which QML received them. The result is end() for an unknown id
// and must be tested before use, and inserting or erasing in the list invalidates it.
std::vector<Rule>::iterator findRule(Profile& p, const QString& id) {
    return std::find_if(p.rules.begin(), p.rules.end(), [&](const Rule& r) { return q(r.id.text()) == id; });
}
} // namespace

void ProfilePage::setRuleEnabled(const QString& ruleId, bool enabled) {
    change([&](Profile& p) {
        if (const auto it = findRule(p, ruleId); it != p.rules.end()) it->enabled = enabled;
    });
}

// Swaps two rules. For an offset of 1 or -1 that is a step down or up; a larger offset exchanges
// the two ends and leaves the rules between them in place.
void ProfilePage::moveRuleBy(const QString& ruleId, int offset) {
    change([&](Profile& p) {
        const auto it = findRule(p, ruleId);
        if (it == p.rules.end()) return;
        const int from = int(it - p.rules.begin());
        // Keeps the target in the list: the last of four rules, at 3, moved by 1 gives 4, cut to
        // 3, so it swaps with itself and nothing is saved.
        const int to = std::max(0, std::min(from + offset, int(p.rules.size()) - 1));
        std::swap(p.rules[std::size_t(from)], p.rules[std::size_t(to)]);
    });
}

// The position counts in the list without the moved rule, which is the place it ends up at: A
// moved to 2 in A B C D gives B C A D.
void ProfilePage::moveRuleTo(const QString& ruleId, int position) {
    change([&](Profile& p) {
        const auto it = findRule(p, ruleId);
        if (it == p.rules.end()) return;
        Rule rule = std::move(*it);
        p.rules.erase(it);
        // Measured after the erase, so the list's size is a valid position and means the end. In a
        // list of four, position 99 becomes 3, the last place.
        position = std::max(0, std::min(position, int(p.rules.size())));
        p.rules.insert(p.rules.begin() + position, std::move(rule));
    });
}

void ProfilePage::duplicateRule(const QString& ruleId) {
    change([&](Profile& p) {
        const auto it = findRule(p, ruleId);
        if (it == p.rules.end() || !it->isEditable()) return;
        // A separate copy, since inserting into the vector may move the rule that the iterator
        // points to.
        Rule copy = *it;
        copy.id = Uuid::random();
        copy.name += " copy";
        p.rules.insert(it + 1, std::move(copy));
    });
}

// A rule that is not editable stays in the list; it can only be switched off.
void ProfilePage::deleteRule(const QString& ruleId) {
    change([&](Profile& p) {
        std::erase_if(p.rules, [&](const Rule& r) { return q(r.id.text()) == ruleId && r.isEditable(); });
    });
}

// Puts the copy directly above the original, which stays as it was, and opens the copy in the
// editor.
void ProfilePage::makeEditableCopy(const QString& ruleId) {
    if (!m_draft) return;
    std::optional<Rule> made;
    change([&](Profile& p) {
        const auto it = findRule(p, ruleId);
        if (it == p.rules.end() || it->isEditable()) return;
        Rule copy = *it;
        copy.id = Uuid::random();
        copy.builtIn.reset();
        copy.name += " (custom)";
        // Kept aside because the copy itself is moved into the list. It stays empty when the rule
        // is unknown or already editable, and then no editor opens.
        made = copy;
        p.rules.insert(it, std::move(copy));
    });
    // Opened after the draft is written, and not as new, because the rule is already in the list:
    // closing the editor without saving leaves the copy there.
    if (made) openEditor(std::move(*made), false);
}

void ProfilePage::takeRulesFromJson(const QString& profileJson) {
    if (profileJson.isEmpty()) return;
    Profile read;
    try {
        read = json::as<Profile>(json::parse(profileJson.toStdString()));
    } catch (const std::exception&) {
        return;
    }
    // Takes only the rules; the name, folders, options and automation in the text are ignored. The
    // list is replaced, not merged, so rules absent from the text are gone from the draft.
    change([&](Profile& p) { p.rules = std::move(read.rules); });
}

// ---- Automation

bool ProfilePage::watch() const {
    return m_draft && m_draft->automation.watch;
}

QString ProfilePage::watchLabel() const {
    return setup::watchLabel(m_draft ? m_draft->options.leaveRecentDays : 0);
}

QStringList ProfilePage::scheduleKinds() const {
    return labels(allScheduleKinds);
}

// An entry of scheduleKinds(), in the same order; without a draft it is the first one.
int ProfilePage::scheduleKind() const {
    return m_draft ? indexIn(allScheduleKinds, m_draft->automation.schedule.kind) : 0;
}

// Entry 0 belongs to the stored value 1. Sunday's 1 becomes Qt's 7, Monday's 2 becomes 1 and
// Saturday's 7 becomes 6.
QStringList ProfilePage::weekdayNames() const {
    QStringList names;
    const QLocale locale;
    // 1 is Sunday here; Qt counts from Monday.
    for (int d = 1; d <= 7; ++d)
        names.append(locale.dayName(d == 1 ? 7 : d - 1, QLocale::LongFormat));
    return names;
}

int ProfilePage::weekday() const {
    return m_draft ? int(m_draft->automation.schedule.weekday) : 2;
}

// Goes by way of today's actual moment, so on a day when the clock skips the stored time the
// picker shows the time that is valid then. The stored hour stays as it was.
int ProfilePage::shownHour() const {
    if (!m_draft) return 9;
    const Schedule& s = m_draft->automation.schedule;
    return setup::hourAndMinute(setup::timeOfDay(s.hour, s.minute, m_clock.now())).first;
}

int ProfilePage::shownMinute() const {
    if (!m_draft) return 0;
    const Schedule& s = m_draft->automation.schedule;
    return setup::hourAndMinute(setup::timeOfDay(s.hour, s.minute, m_clock.now())).second;
}

// The stored minute as it is, for the hourly stepper, whereas shownMinute() passes through today's
// calendar.
int ProfilePage::minute() const {
    return m_draft ? int(m_draft->automation.schedule.minute) : 0;
}

QString ProfilePage::minuteLabel() const {
    return setup::minuteLabel(minute());
}

QString ProfilePage::nextRun() const {
    return m_draft ? setup::nextRunLine(m_draft->automation.schedule, m_clock.now()) : QString();
}

bool ProfilePage::automates() const {
    return m_draft && m_draft->automation.isOn();
}

bool ProfilePage::sourceIsCloud() const {
    return m_draft && sourceFacts().check.verdict == FolderCheck::Verdict::cloud;
}

bool ProfilePage::allowCloud() const {
    return m_draft && m_draft->automation.allowCloud;
}

bool ProfilePage::allowTrash() const {
    return m_draft && m_draft->automation.allowTrash;
}

// Written with the locale's digits and group separators, in the form setMaxItemsText() reads back.
QString ProfilePage::maxItemsText() const {
    return m_draft ? QLocale().toString(qlonglong(m_draft->automation.maxItemsWithoutPreview)) : QString();
}

// Looked up by profile id and not through the draft; an id without an entry gives an empty text.
QString ProfilePage::note() const {
    return m_model.automationNotes().value(m_profileId).toString();
}

bool ProfilePage::needsAccess() const {
    return m_model.needsAccessList().contains(m_profileId);
}

void ProfilePage::resumeAutomation() {
    m_model.setAutomationPaused(false);
}

void ProfilePage::setWatch(bool on) {
    change([&](Profile& p) { p.automation.watch = on; });
    // Told after the one write, with the draft as it now is.
    if (on && m_draft) m_model.automationTurnedOn(*m_draft);
}

void ProfilePage::setScheduleKind(int index) {
    if (!m_draft || index < 0 || index >= int(allScheduleKinds.size())) return;
    const ScheduleKind kind = allScheduleKinds[std::size_t(index)];
    // Choosing the current kind again must not reach the edit below, which would move
    // scheduleSince to now.
    if (kind == m_draft->automation.schedule.kind) return;
    // Read before the edit overwrites it. Only the step from off to another kind is told to the
    // model; going from daily to weekly is not.
    const bool wasOn = m_draft->automation.schedule.kind != ScheduleKind::off;
    const DateTime now = m_clock.now();
    change([&](Profile& p) {
        p.automation.schedule.kind = kind;
        p.automation.scheduleSince = now;
    });
    // The draft is tested again because writing it sends signals, and code that runs on them may
    // change the page.
    if (kind != ScheduleKind::off && !wasOn && m_draft) m_model.automationTurnedOn(*m_draft);
}

void ProfilePage::setWeekday(int weekday) {
    change([&](Profile& p) { p.automation.schedule.weekday = weekday; });
}

// Picking the same time again still counts as a change, because scheduleSince moves to now.
void ProfilePage::pickTime(int hour, int minute) {
    const DateTime now = m_clock.now();
    change([&](Profile& p) {
        p.automation.schedule.hour = hour;
        p.automation.schedule.minute = minute;
        p.automation.scheduleSince = now;
    });
}

void ProfilePage::setMinute(int minute) {
    // Limits to 0 to 59: 60 becomes 59 and -1 becomes 0, without carrying into the hour.
    change([&](Profile& p) { p.automation.schedule.minute = std::max(0, std::min(minute, 59)); });
}

void ProfilePage::turnOnOpenAtLogin() {
    m_model.setLaunchAtLogin(true);
}

void ProfilePage::setAllowCloud(bool on) {
    change([&](Profile& p) { p.automation.allowCloud = on; });
}

void ProfilePage::setAllowTrash(bool on) {
    change([&](Profile& p) { p.automation.allowTrash = on; });
}

// Spaces around the number are dropped first. The signal sent for unreadable text leaves the
// revision alone, so it makes the bindings read again without a new folder lookup.
void ProfilePage::setMaxItemsText(const QString& text) {
    bool ok = false;
    const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok) {
        emit draftChanged(); // the field shows the stored number again
        return;
    }
    change([&](Profile& p) { p.automation.maxItemsWithoutPreview = value; });
}

void ProfilePage::grantAccess() {
    m_model.openPrivacySettings();
}

// ---- Options

QStringList ProfilePage::layoutLabels() const {
    return labels(allFolderLayouts);
}

QStringList ProfilePage::newItemsLabels() const {
    QStringList out;
    for (const auto& choice : setup::kNewItemsChoices)
        out.append(QString::fromUtf8(choice.label));
    return out;
}

QStringList ProfilePage::clashLabels() const {
    return labels(allClashPolicies);
}

QStringList ProfilePage::tokenDateLabels() const {
    return labels(setup::kTokenDates);
}

int ProfilePage::layoutIndex() const {
    return m_draft ? indexIn(allFolderLayouts, m_draft->options.layout) : -1;
}

// Matches on the exact number of days: 7 gives entry 3, while a stored 3 has no entry and gives
// -1.
int ProfilePage::newItemsIndex() const {
    if (!m_draft) return -1;
    for (int i = 0; i < int(std::size(setup::kNewItemsChoices)); ++i)
        if (setup::kNewItemsChoices[i].days == m_draft->options.leaveRecentDays) return i;
    return -1;
}

int ProfilePage::clashIndex() const {
    return m_draft ? indexIn(allClashPolicies, m_draft->options.onClash) : -1;
}

int ProfilePage::tokenDateIndex() const {
    return m_draft ? indexIn(setup::kTokenDates, m_draft->options.tokenDate) : -1;
}

// Holds each name of the table even without a draft, then with false, so a binding never meets an
// undefined value.
QVariantMap ProfilePage::switches() const {
    QVariantMap map;
    for (const auto& s : kSwitches)
        map.insert(QString::fromUtf8(s.name), m_draft ? (m_draft->options.*(s.field)) : false);
    return map;
}

// The range test also drops the -1 a picker reports when nothing is selected, so a value that is
// not listed is kept until the user picks another.
void ProfilePage::setLayoutIndex(int index) {
    if (index < 0 || index >= int(allFolderLayouts.size())) return;
    change([&](Profile& p) { p.options.layout = allFolderLayouts[std::size_t(index)]; });
}

void ProfilePage::setNewItemsIndex(int index) {
    if (index < 0 || index >= int(std::size(setup::kNewItemsChoices))) return;
    // Stores the days, not the position, so the order of the choices can change without altering
    // stored setups. The watch label follows, as it is built from the same number.
    change([&](Profile& p) { p.options.leaveRecentDays = setup::kNewItemsChoices[index].days; });
}

void ProfilePage::setClashIndex(int index) {
    if (index < 0 || index >= int(allClashPolicies.size())) return;
    change([&](Profile& p) { p.options.onClash = allClashPolicies[std::size_t(index)]; });
}

void ProfilePage::setTokenDateIndex(int index) {
    if (index < 0 || index >= int(std::size(setup::kTokenDates))) return;
    change([&](Profile& p) { p.options.tokenDate = setup::kTokenDates[index]; });
}

// Writes through the member pointer of the matching row and stops there; a name that is not in the
// table changes nothing.
void ProfilePage::setSwitch(const QString& field, bool on) {
    for (const auto& s : kSwitches)
        if (field == QLatin1String(s.name)) return change([&](Profile& p) { p.options.*(s.field) = on; });
}

// ---- Recent tidies

void ProfilePage::undoRun(const QString& runId) {
    // The rows are not touched here: they are read again when the model reports a new history
    // version.
    m_model.undo(runId, QString(), false);
}

void ProfilePage::showAllHistory() {
    m_model.select(AppModel::HistorySelection);
}

} // namespace sorv::app

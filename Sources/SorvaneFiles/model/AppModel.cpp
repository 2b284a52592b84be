// The app model's state, start-up and the list of folder setups.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "model/Automation.h"
#include "model/FolderBookmark.h"
#include "model/Formatting.h"
#include "model/HelpTopics.h"
#include "model/LessonsModel.h"
#include "model/OnboardingFlag.h"
#include "model/PreviewState.h"
#include "model/RunState.h"
#include "model/StartupCheck.h"
#include "model/SuggestionsModel.h"
#include "ports/AppIdentity.h"
#include "ports/Clock.h"
#include "ports/Dialogs.h"
#include "ports/LoginItem.h"
#include "ports/TaskRunner.h"
#include "ports/Workspace.h"

#include "facade/Sorvane.h"
#include "journal/SQLite.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#include "model/Safety.h"
#include "platform/FileOps.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <QJSEngine>

#include <algorithm>

namespace sorv::app {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Seven days in seconds: 7 × 86,400 = 604,800.
constexpr double kWeek = 604800;

// Whether saving `edited` over `listed` changes what the setup does. The last-run date
// does not count, nor do the ids of built-in rules' conditions and actions, which are
// made afresh each time the rules are brought up to date.
bool changesMoreThanLastRun(Profile listed, Profile edited) {
    // Both arguments are copies, so they can be levelled in place. Both go through `reconcile`, so
    // a listed setup with outdated built-in rules does not count as edited merely because the
    // other side was brought up to date. The ids inside the user's own rules are kept and still
    // count. For example, two versions that differ only in `lastRun` compare equal and give false,
    // while a changed source path gives true.
    for (Profile* p : {&listed, &edited}) {
        p->lastRun.reset();
        p->rules = BuiltInRules::reconcile(p->rules);
        for (Rule& r : p->rules) {
            if (!r.builtIn) continue;
            for (Condition& c : r.conditions)
                c.id = Uuid{};
            for (RuleAction& a : r.actions)
                a.id = Uuid{};
        }
    }
    return listed != edited;
}

} // namespace

AppModel::AppModel(AppServices& services, const QString& dataFolder, QObject* parent)
    : QObject(parent), m_services(services), m_life(std::make_shared<Life>()),
      m_launchedAt(services.clock().now()), m_profilesModel(new ProfilesModel(this)),
      m_lessonsModel(new LessonsModel(this)), m_suggestionsModel(new SuggestionsModel(this)),
      m_previewWork(services.tasks()), m_summaryWork(services.tasks()), m_updateWork(services.tasks()) {
    // `post` drops every action while this pointer is null, so it is set before anything else in
    // start-up can hand work back.
    m_life->model = this;
    auto opened = startup::openEngine(dataFolder.toStdString());
    m_engine = std::move(opened.engine);
    m_startupError = opened.error;
    startUpAutomation();
    reload();
    if (m_engine) m_automationPaused = m_engine->store().setting<bool>("automationPaused").value_or(false);
    // The list model is told the pause state separately, and only after it has been read from the
    // store.
    m_profilesModel->setAutomationPaused(m_automationPaused);
    // The welcome guide would hide the start-up error, which is all the window can show.
    m_showOnboarding = m_startupError.isEmpty() && !onboarding::isOnboarded(m_engine.get());
    // The first setup can be chosen only after `reload` has filled the list. With no setups, or no
    // engine to read them from, the kind stays `NoSelection`.
    if (m_selectionKind == NoSelection && !profiles().empty()) {
        m_selectionKind = ProfileSelection;
        m_selectedProfile = profiles().front().id;
    }
    refreshLearning();
    if (m_engine) refreshWeekSummary();
    refreshLastUndoable();
    loadUpdateOffer();
}

AppModel::~AppModel() {
    // Automatic runs hand their results to the model: none may be going once it is gone.
    m_automation.reset();
    // `post` holds the same lock while it queues a call. A worker therefore either queues before
    // the pointer is cleared, while the model is still a valid receiver, or finds null and does
    // nothing. The mutex sits in the shared `Life`, not in the model, so a worker holding its own
    // pointer can still lock it after the model is gone.
    std::lock_guard guard(m_life->lock);
    m_life->model = nullptr;
}

void AppModel::post(const std::shared_ptr<Life>& life, std::function<void()> action) {
    std::lock_guard guard(life->lock);
    // Posted while the model lives; should it go before the call arrives, Qt drops the call.
    if (life->model) QMetaObject::invokeMethod(life->model, std::move(action), Qt::QueuedConnection);
}

namespace {
AppModel* g_shared = nullptr;
} // namespace

AppModel& AppModel::shared() {
    if (!g_shared) makeShared(AppServices::desktop());
    return *g_shared;
}

void AppModel::makeShared(AppServices& services) {
    Q_ASSERT(!g_shared);
    g_shared = new AppModel(services, QString::fromStdString(Store::defaultFolder()));
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*) {
    AppModel* model = &shared();
    // An object returned from a QML singleton's factory would otherwise belong to the QML engine
    // and be deleted with it, while C++ code still reaches it through `shared`.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

// ---- State

QString AppModel::selectedProfileId() const {
    return m_selectionKind == ProfileSelection ? q(m_selectedProfile.text()) : QString();
}

void AppModel::setSelection(SelectionKind kind, const std::optional<Uuid>& profile,
                            const QString& helpTopic) {
    // The id and topic are cleared when they do not belong to the kind, before the comparison.
    // Choosing the history twice therefore compares equal the second time whatever id came along,
    // and emits nothing; `selectedProfileId` and `helpTopic` also never show leftovers of an
    // earlier choice.
    const Uuid id = kind == ProfileSelection && profile ? *profile : Uuid{};
    const QString topic = kind == HelpSelection ? helpTopic : QString();
    if (kind == m_selectionKind && id == m_selectedProfile && topic == m_helpTopic) return;
    m_selectionKind = kind;
    m_selectedProfile = id;
    m_helpTopic = topic;
    emit selectionChanged();
}

void AppModel::select(SelectionKind kind, const QString& profileId) {
    if (kind == ProfileSelection) {
        // Text that does not parse as an id leaves the selection as it was. A well-formed id is
        // accepted without checking that it is in the list.
        if (const auto id = Uuid::parse(profileId.toStdString())) selectProfile(*id);
        return;
    }
    // The help screen opens on its first topic unless something asked for another.
    setSelection(kind, std::nullopt, kind == HelpSelection ? HelpContent::topics().front().title : QString());
}

void AppModel::selectProfile(const Uuid& id) {
    setSelection(ProfileSelection, id, {});
}

void AppModel::openPrivacySettings() {
    bringForward();
    setSelection(HelpSelection, std::nullopt, QString::fromUtf8(HelpContent::kPermissionsTitle));
}

void AppModel::setPreview(PreviewState* preview) {
    // Views only close the sheet; new previews come from `startPreview`.
    if (preview || !m_preview) return;
    // Cancelled first, so that a plan still being worked out is not applied after the sheet has
    // closed. The state object goes with `deleteLater` because the call can come from a view that
    // is still using it.
    m_previewWork.cancel();
    m_preview->deleteLater();
    m_preview = nullptr;
    emit previewChanged();
}

void AppModel::setRun(RunState* run) {
    // Like `setPreview`, this takes null only and ignores a state object. No work is cancelled
    // here: a run that is still going carries on, and only the state shown in the sheet is let go.
    if (run || !m_run) return;
    m_run->deleteLater();
    m_run = nullptr;
    emit runChanged();
    // `runInProgress` depends on `m_run`, so closing the sheet can turn it false without the run
    // having ended.
    emit runInProgressChanged();
}

bool AppModel::runInProgress() const {
    return m_run && m_run->inProgress();
}

void AppModel::setLastResult(const QString& text) {
    if (text == m_lastResult) return;
    m_lastResult = text;
    emit lastResultChanged();
}

void AppModel::setShowOnboarding(bool show) {
    if (show == m_showOnboarding) return;
    m_showOnboarding = show;
    emit showOnboardingChanged();
}

void AppModel::setAlert(const QString& text) {
    // Setting a text that is already showing neither emits nor raises the window again; the alert
    // has to be emptied before the same message counts as new.
    if (text == m_alert) return;
    m_alert = text;
    // The alert lives in the main window: a message set while the window is hidden (from
    // the tray, a link, the file manager) would otherwise go unseen.
    if (!m_alert.isEmpty()) m_services.workspace().showMainWindow();
    emit alertChanged();
}

QStringList AppModel::needsAccessList() const {
    QStringList list;
    for (const Uuid& id : m_needsAccess)
        list.append(q(id.text()));
    return list;
}

void AppModel::bringForward() {
    m_services.workspace().showMainWindow();
}

// ---- Login item

bool AppModel::launchAtLogin() const {
    return m_services.loginItem().isEnabled();
}

void AppModel::setLaunchAtLogin(bool enabled) {
    if (const auto failure = m_services.loginItem().setEnabled(enabled))
        setAlert(QStringLiteral("Couldn’t change Open at Login: ") + *failure +
                 QStringLiteral(". Install Sorvane File first."));
    // Emitted after a failure too, so that a switch in a view reads the real state again and goes
    // back to it.
    emit launchAtLoginChanged();
}

// ---- Folder setups

std::optional<Profile> AppModel::profile(const Uuid& id) const {
    const auto row = m_profilesModel->rowOf(id);
    if (!row) return std::nullopt;
    return profiles()[size_t(*row)];
}

std::optional<Profile> AppModel::profile(const QString& id) const {
    const auto uuid = Uuid::parse(id.toStdString());
    if (!uuid) return std::nullopt;
    return profile(*uuid);
}

QString AppModel::profileJson(const QString& id) const {
    const auto p = profile(id);
    return p ? sorv::app::profileJson(*p) : QString();
}

bool AppModel::followBookmarks(Profile& p) const {
    bool changed = false;
    if (p.sourceBookmark) {
        const auto now = bookmark::resolve(*p.sourceBookmark);
        // The stored path is replaced only when the bookmark resolves, leads somewhere else and
        // something exists there. For example, when "/data/In" was renamed to "/data/Inbox", the
        // setup moves to the new path; when the bookmark leads nowhere, the old path stays and the
        // setup is still listed.
        if (now && *now != p.sourceURL() && FileOps::exists(*now)) {
            p.sourcePath = *now;
            changed = true;
        }
    }
    // A setup may have no destination, so the path is tested as well before it is compared.
    if (p.destinationBookmark && p.destinationPath) {
        const auto now = bookmark::resolve(*p.destinationBookmark);
        if (now && *now != *p.destinationPath && FileOps::exists(*now)) {
            p.destinationPath = *now;
            changed = true;
        }
    }
    return changed;
}

void AppModel::reload() {
    if (!m_engine) return;
    std::vector<Profile> list;
    try {
        list = m_engine->store().checked().profiles();
    } catch (const SQLiteError& e) {
        // A journal damaged while the app runs must not read as "no setups": the list stays
        // as it was, and the user hears of it once (every automatic run reads it again).
        if (!m_journalReadFailed)
            setAlert(QStringLiteral("Couldn’t read Sorvane File data: %1. Quit Sorvane File, then open it "
                                    "again to have its journal checked.")
                         .arg(q(e.what())));
        m_journalReadFailed = true;
        return;
    }
    // Cleared by a read that worked, so a later failure raises the alert again instead of being
    // taken for the one already reported.
    m_journalReadFailed = false;
    for (Profile& p : list) {
        // Only setups whose folder moved are written back; an ordinary reload leaves the store
        // alone.
        if (!followBookmarks(p)) continue;
        try {
            m_engine->store().save(p);
        } catch (const std::exception&) {
            // The followed path still shows; the next reload tries to store it again.
        }
    }
    m_profilesModel->assign(std::move(list));
    emit profilesChanged();
    // A followed folder may need a new watch. Without watchers there is nothing to bring in line
    // here, whereas `save` and `deleteProfile` refresh in every case, since they may just have
    // removed the last watcher.
    if (hasWatchers()) refreshAutomation();
}

void AppModel::save(const Profile& profile) {
    if (!m_engine) return;
    Profile copy = profile;
    // Built-in rules are brought up to date on the copy, so the store and the list receive the
    // same version.
    copy.rules = BuiltInRules::reconcile(copy.rules);
    try {
        m_engine->store().save(copy);
    } catch (const std::exception& e) {
        setAlert(QStringLiteral("Couldn’t save: ") + q(e.what()));
    }
    // This has to come before `upsert`, which overwrites the listed version being compared. Saving
    // a setup with nothing but a new last-run date leaves the policy untouched, and so does saving
    // one that is not listed yet.
    if (const auto listed = this->profile(copy.id); listed && changesMoreThanLastRun(*listed, copy))
        m_policy.succeeded(copy.id);
    m_profilesModel->upsert(copy);
    emit profilesChanged();
    refreshAutomation();
}

void AppModel::saveJson(const QString& form) {
    Profile p;
    try {
        p = json::as<Profile>(json::parse(form.toStdString()));
    } catch (const std::exception& e) {
        setAlert(QStringLiteral("Couldn’t save: ") + q(e.what()));
        return;
    }
    save(p);
}

void AppModel::deleteProfile(const Profile& profile) {
    if (m_engine) {
        try {
            m_engine->store().deleteProfile(profile.id);
        } catch (const std::exception& e) {
            // Taking it off the list would say it is gone while it, and its automation,
            // come back at the next launch.
            setAlert(QStringLiteral("Couldn’t delete “") + q(profile.name) + QStringLiteral("”: ") +
                     q(e.what()));
            return;
        }
    }
    m_profilesModel->removeId(profile.id);
    emit profilesChanged();
    // `isSelected` compares ids, so it still answers after the setup has left the list, and
    // `front()` can no longer be the deleted one. With A and B listed and A chosen, deleting A
    // selects B; deleting B as well selects the history, so the detail never stays on a setup that
    // is gone.
    if (isSelected(profile.id)) {
        if (profiles().empty())
            select(HistorySelection);
        else
            selectProfile(profiles().front().id);
    }
    refreshAutomation();
}

void AppModel::deleteProfile(const QString& id) {
    if (const auto p = profile(id)) deleteProfile(*p);
}

void AppModel::move(const QList<int>& from, int to) {
    // Kept to notice a move that changes nothing, such as a block dropped where it already was:
    // then no signal goes out and the store is not written.
    const std::vector<Profile> before = profiles();
    m_profilesModel->moveBlock(from, to);
    if (profiles() == before) return;
    emit profilesChanged();
    if (!m_engine) return;
    // The store gets the ids of the whole list in their new order, not just those that were moved.
    std::vector<Uuid> ids;
    for (const Profile& p : profiles())
        ids.push_back(p.id);
    try {
        m_engine->store().reorderProfiles(ids);
    } catch (const std::exception&) {
        // The order shows; the stored one stays as it was.
    }
}

QUrl AppModel::chooseFolder(const QString& prompt, const QString& message) {
    const QString path = m_services.dialogs().chooseFolder(prompt, message);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

std::optional<Profile> AppModel::setupForFolder(const std::string& path) const {
    // Both sides are brought to the same form, so a folder reached through a symbolic link, or
    // written with "..", finds the setup it already has instead of getting a second one. When
    // several setups match, the first in list order is returned.
    const std::string wanted = path::resolvingSymlinks(path::standardize(path));
    for (const Profile& p : profiles())
        if (path::resolvingSymlinks(path::standardize(p.sourceURL())) == wanted) return p;
    return std::nullopt;
}

std::optional<Profile> AppModel::addFolder(const QUrl& folder, bool select, bool preview) {
    const std::string path = folder.toLocalFile().toStdString();
    // The protection check comes before the search, so a protected folder is refused even when a
    // setup for it is already listed.
    const FolderCheck check = Safety::check(path);
    if (check.isProtected()) {
        setAlert(q(check.text));
        return std::nullopt;
    }
    // A folder that already has a setup is returned as it is: it keeps its rules and is not
    // previewed, even when `preview` is true.
    if (auto existing = setupForFolder(path)) {
        if (select) selectProfile(existing->id);
        return existing;
    }
    Profile setup = BuiltInRules::recommendedProfile(path);
    // The bookmark is what lets `followBookmarks` find the folder again after it has been renamed.
    setup.sourceBookmark = bookmark::make(path);
    // Saved before it is selected and previewed, so that the list can already hold the setup when
    // views look up the selected id.
    save(setup);
    if (select) selectProfile(setup.id);
    if (preview && m_engine) startPreview(setup, RunTrigger::manual, false, false);
    return setup;
}

QString AppModel::addFolderFromView(const QUrl& folder, bool select, bool preview) {
    const auto setup = addFolder(folder, select, preview);
    return setup ? q(setup->id.text()) : QString();
}

void AppModel::alwaysLeaveAlone(const QString& path) {
    if (!m_engine) return;
    m_engine->learner().leaveAlone(path.toStdString(), std::nullopt);
    refreshLearning();
}

// ---- The week's summary and the last undoable run

void AppModel::refreshWeekSummary() {
    if (!m_engine) return;
    // A sliding window that reaches back exactly seven days from now, not to the start of the
    // calendar week.
    const DateTime since = m_services.clock().now().adding(-kWeek);
    // An older refresh that ends late must not undo a newer one.
    m_summaryWork.run(
        TaskPriority::utility,
        [engine = m_engine, since] {
            // Runs off the main thread, so it touches only its captures: the cut-off time and a
            // shared pointer that keeps the engine alive until the read is done. One item gives
            // "This week: 1 item tidied", twelve give "12 items", and the freed size follows only
            // when something was trashed. With no items the text stays empty, which clears an
            // earlier summary.
            const Store::Summary summary = engine->store().summary(since);
            QString text;
            if (summary.items >= 1) {
                text = QStringLiteral("This week: ") + QString::number(summary.items) +
                       (summary.items == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) +
                       QStringLiteral(" tidied");
                if (summary.trashedBytes > 0)
                    text += QStringLiteral(" · ") + fmt::bytesFileStyle(summary.trashedBytes) +
                            QStringLiteral(" freed");
            }
            return text;
        },
        [this](QString text) { setWeekSummary(text); });
}

void AppModel::setWeekSummary(const QString& text) {
    if (text == m_weekSummary) return;
    m_weekSummary = text;
    emit weekSummaryChanged();
}

void AppModel::refreshLastUndoable() {
    std::optional<RunRecord> found;
    // Only the 30 runs the store hands back are searched, and the first that can be undone wins.
    // If none of them can be, there is nothing to undo, even when a run beyond those could be.
    // Without an engine the result is empty too.
    if (m_engine)
        for (const RunRecord& r : m_engine->store().runs(30))
            if (r.canUndo()) {
                found = r;
                break;
            }
    // The whole record is compared, not just its id, so a change within the same run also reaches
    // the views, while an unchanged record emits nothing.
    if (found == m_lastUndoable) return;
    m_lastUndoable = std::move(found);
    emit lastUndoableChanged();
}

QVariantMap AppModel::lastUndoableMap() const {
    if (!m_lastUndoable) return {};
    return {{"id", q(m_lastUndoable->id)},
            {"profileName", q(m_lastUndoable->profileName)},
            {"started", fmt::toQDateTime(m_lastUndoable->started)},
            {"summary", q(m_lastUndoable->summary())}};
}

QString AppModel::lastUndoableRunID() const {
    return m_lastUndoable ? q(m_lastUndoable->id) : QString();
}

QString AppModel::undoTitle() const {
    if (!m_lastUndoable) return {};
    const DateTime started = m_lastUndoable->started;
    // A run from today is named by its time alone; one from another day needs the date as well to
    // be told apart.
    const QString when = fmt::isSameDay(started, m_services.clock().now()) ? fmt::shortTime(started)
                                                                           : fmt::relativeDateTime(started);
    return QStringLiteral("Undo Tidy of “") + q(m_lastUndoable->profileName) + QStringLiteral("” (") + when +
           QStringLiteral(")");
}

} // namespace sorv::app

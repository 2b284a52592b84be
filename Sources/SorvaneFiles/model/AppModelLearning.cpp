// The app model's copies of what the learner keeps, the rule suggestions' commands, and
// the monthly check for a newer version and its offer.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "model/Automation.h"
#include "model/Formatting.h"
#include "model/LessonsModel.h"
#include "model/SuggestionsModel.h"
#include "ports/AppIdentity.h"
#include "ports/Clock.h"
#include "ports/LoginItem.h"
#include "ports/UpdateSource.h"
#include "ports/Workspace.h"

#include "automation/UpdateCheck.h"
#include "facade/Sorvane.h"
#include "journal/Lesson.h"
#include "journal/Store.h"

namespace sorv::app {

namespace {
constexpr double kAttemptSpacing = 21600; // a failing server is asked at most every 6 hours

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// ---- Lessons and suggestions

void AppModel::refreshLearning() {
    if (!m_engine) return;
    m_lessonsModel->assign(m_engine->learner().lessons());
    m_suggestionsModel->assign(m_engine->learner().suggestions());
    emit learningChanged();
}

const std::vector<Lesson>& AppModel::lessons() const {
    return m_lessonsModel->records();
}

const std::vector<RuleSuggestion>& AppModel::suggestions() const {
    return m_suggestionsModel->records();
}

std::optional<RuleSuggestion> AppModel::listedSuggestion(const QString& id) const {
    const auto uuid = Uuid::parse(id.toStdString());
    if (!uuid) return std::nullopt;
    const auto row = m_suggestionsModel->rowOf(*uuid);
    if (!row) return std::nullopt;
    return suggestions()[size_t(*row)];
}

void AppModel::acceptSuggestion(const QString& id) {
    if (const auto s = listedSuggestion(id)) acceptSuggestion(*s);
}

void AppModel::dismissSuggestion(const QString& id) {
    if (const auto s = listedSuggestion(id)) dismissSuggestion(*s);
}

void AppModel::dismissSuggestion(const RuleSuggestion& suggestion) {
    if (!m_engine) return;
    m_engine->learner().dismiss(suggestion);
    refreshLearning();
}

void AppModel::acceptSuggestion(const RuleSuggestion& suggestion) {
    auto setup = profile(suggestion.profileID);
    if (!setup) {
        dismissSuggestion(suggestion);
        return;
    }
    setup->rules.insert(setup->rules.begin(), suggestion.rule());
    save(*setup);
    if (m_engine) m_engine->learner().dismiss(suggestion);
    refreshLearning();
    selectProfile(setup->id);
}

void AppModel::automationTurnedOn(const Profile& profile) {
    m_automation->forgetWaitingNotice(profile.id);
    // Automatic tidying needs the app running; an installed app opens at login from now
    // on. A failure is not shown: the setup still tidies while the app runs, and the
    // switch in Settings says how things stand.
    if (m_services.identity().isInstalled() && !m_services.loginItem().isEnabled())
        (void)m_services.loginItem().setEnabled(true);
    emit launchAtLoginChanged();
    if (m_engine) startPreview(profile, RunTrigger::manual, false, false);
}

void AppModel::automationTurnedOn(const QString& profileId) {
    if (const auto p = profile(profileId)) automationTurnedOn(*p);
}

// ---- Updates

QString AppModel::appVersion() const {
    const QString version = m_services.identity().version();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

bool AppModel::isAcceptableOffer(const UpdateInfo& info) {
    return UpdateCheck::isAcceptable(info);
}

QDateTime AppModel::updateCheckedAt() const {
    return m_updateCheckedAt ? fmt::toQDateTime(*m_updateCheckedAt) : QDateTime();
}

void AppModel::loadUpdateOffer() {
    if (!m_engine) return;
    m_updateCheckedAt = m_engine->store().setting<DateTime>("updateLastChecked");
    // The settings table is not signed: a kept offer passes the manifest's own checks
    // again before it is shown.
    const auto offer = m_engine->store().setting<UpdateInfo>("updateFound");
    if (offer && isAcceptableOffer(*offer) &&
        UpdateCheck::isNewer(offer->version, appVersion().toStdString()))
        m_update = offer;
    emit updateChanged();
}

QVariantMap AppModel::updateMap() const {
    if (!m_update) return {};
    return {{"version", q(m_update->version)},
            {"url", q(m_update->url)},
            {"notes", m_update->notes ? q(*m_update->notes) : QString()}};
}

void AppModel::openUpdatePage() {
    if (!m_update || !isAcceptableOffer(*m_update)) return;
    m_services.workspace().openUrl(QUrl(q(m_update->url)));
}

void AppModel::checkForUpdatesIfDue() {
    const bool enabled = !m_engine || m_engine->store().setting<bool>("checkUpdates").value_or(true);
    const DateTime now = m_services.clock().now();
    if (!UpdateCheck::isDue(m_updateCheckedAt, enabled, now)) return;
    if (m_lastUpdateAttempt && now.since(*m_lastUpdateAttempt) < kAttemptSpacing) return;
    checkForUpdates(false);
}

void AppModel::checkForUpdates(bool manual) {
    m_lastUpdateAttempt = m_services.clock().now();
    const std::string key = m_services.updates().publicKey();
    // The answer arrives on this thread while the model lives (the source is the model's
    // service); its signature is checked on the task runner, so quitting waits for it.
    m_services.updates().fetch(
        ("SorvaneFiles/" + appVersion()).toUtf8(),
        [this, life = m_life, manual, key](std::optional<QByteArray> body) {
            {
                std::lock_guard guard(life->lock);
                if (!life->model) return;
            }
            m_updateWork.run(
                TaskPriority::utility,
                [key, body = std::move(body)] {
                    std::optional<UpdateInfo> info;
                    if (body)
                        info = UpdateCheck::parse(std::string_view(body->constData(), size_t(body->size())),
                                                  key);
                    return info;
                },
                [this, manual](std::optional<UpdateInfo> info) { updateChecked(info, manual); });
        });
}

void AppModel::updateChecked(const std::optional<UpdateInfo>& info, bool manual) {
    if (!info) {
        if (manual)
            setAlert(
                QStringLiteral("Couldn’t check for updates right now. Sorvane File will try again later."));
        return;
    }
    m_updateCheckedAt = m_services.clock().now();
    if (m_engine) m_engine->store().setSetting("updateLastChecked", *m_updateCheckedAt);
    if (UpdateCheck::isNewer(info->version, appVersion().toStdString())) {
        m_update = info;
        emit updateChanged();
        if (m_engine) m_engine->store().setSetting("updateFound", *info);
        const auto notified =
            m_engine ? m_engine->store().setting<std::string>("updateNotified") : std::nullopt;
        if (notified != info->version) {
            if (m_engine) m_engine->store().setSetting("updateNotified", info->version);
            // The version goes into the summary, which servers show as plain text.
            notify(QStringLiteral("Sorvane File %1 is available").arg(q(info->version)),
                   QStringLiteral(
                       "Open Settings › General to download it. Nothing changes until you install it."),
                   std::nullopt);
        }
    } else {
        m_update.reset();
        emit updateChanged(); // the date of the check moved, at least
        if (manual) setAlert(QStringLiteral("You have the latest version (%1).").arg(appVersion()));
    }
}

} // namespace sorv::app

/*
 * Reads and writes the General tab's stored settings through the model's engine and turns the
 * model's update state into a footer and a download link. Settings are fetched from the store on
 * each read and not cached here, so a missing engine is handled at every access. The link's title
 * and the action that opens it go through the same check, so an offer that fails it has neither.
 */
#include "viewmodels/GeneralTab.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"
#include "ports/Workspace.h"
#include "viewmodels/DateText.h"

#include "automation/UpdateInfo.h"
#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "values/DateTime.h"

namespace sorv::app {

namespace general {

// Matches exactly, without rounding to the nearest entry: 365 gives row 2, while 60 gives -1.
int retentionIndex(int days) {
    for (std::size_t i = 0; i < std::size(kRetentionChoices); ++i)
        if (kRetentionChoices[i].days == days) return int(i);
    return -1;
}

QString updateFooter(const std::optional<DateTime>& checkedAt, const QLocale& locale) {
    if (!checkedAt)
        return QStringLiteral(
            "Only the app’s version number is sent. Nothing is downloaded or changed until you "
            "choose to.");
    return QStringLiteral("Last checked ") + abbreviatedDate(*checkedAt, locale) + QStringLiteral(". ");
}

std::optional<DownloadLink> downloadLink(const std::optional<UpdateInfo>& offer) {
    if (!offer || !AppModel::isAcceptableOffer(*offer)) return std::nullopt;
    const QUrl url(QString::fromStdString(offer->url), QUrl::StrictMode);
    // The offer may come from the settings table, which any local program can write: only
    // a web address over TLS is ever opened.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return DownloadLink{QStringLiteral("Version ") + QString::fromStdString(offer->version) +
                            QStringLiteral(" is available: Download"),
                        url};
}

} // namespace general

GeneralTab::GeneralTab(QObject* parent)
    : GeneralTab(AppModel::shared(), AppModel::shared().services().workspace(), parent) {}

GeneralTab::GeneralTab(AppModel& model, Workspace& workspace, QObject* parent)
    : QObject(parent), m_model(model), m_workspace(workspace) {
    // The footer and the download title are computed from the model on each read, so passing its
    // signal on is enough to refresh both.
    connect(&m_model, &AppModel::updateChanged, this, &GeneralTab::updateChanged);
}

QVariantList GeneralTab::retentionChoices() const {
    QVariantList list;
    for (const auto& choice : general::kRetentionChoices)
        list.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(choice.label)},
                                {QStringLiteral("days"), choice.days}});
    return list;
}

int GeneralTab::loadDays() const {
    const Sorvane* engine = m_model.engine();
    return engine ? engine->store().historyDays() : 90;
}

// Without an engine the choice is dropped, and `loadDays` goes on returning 90.
void GeneralTab::storeDays(int days) {
    if (Sorvane* engine = m_model.engine()) engine->store().setHistoryDays(days);
}

bool GeneralTab::checkUpdates() const {
    const Sorvane* engine = m_model.engine();
    // A setting that was never stored reads as on, the same as having no engine.
    return engine ? engine->store().setting<bool>(general::kCheckUpdatesKey).value_or(true) : true;
}

void GeneralTab::setCheckUpdates(bool on) {
    if (Sorvane* engine = m_model.engine()) engine->store().setSetting(general::kCheckUpdatesKey, on);
    // Announced in every case, so the switch is drawn again from what is stored.
    emit checkUpdatesChanged();
}

QString GeneralTab::updateFooter() const {
    // An invalid date means no check time is known, which selects the privacy sentence.
    const QDateTime checked = m_model.updateCheckedAt();
    return general::updateFooter(checked.isValid() ? std::optional(fmt::fromQDateTime(checked))
                                                   : std::nullopt);
}

QString GeneralTab::downloadTitle() const {
    const auto link = general::downloadLink(m_model.update());
    return link ? link->title : QString();
}

void GeneralTab::checkNow() {
    m_model.checkForUpdates(true);
}

void GeneralTab::openDownload() {
    // The link is built again from the current offer, not taken from the title on show, so nothing
    // opens if the offer has since gone or no longer passes.
    if (const auto link = general::downloadLink(m_model.update())) m_workspace.openUrl(link->url);
}

void GeneralTab::showWelcomeGuideAgain() {
    m_model.setShowOnboarding(true);
}

} // namespace sorv::app

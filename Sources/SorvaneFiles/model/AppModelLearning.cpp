// The app model's copies of what the learner keeps, and the offer of a newer version.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "model/Formatting.h"
#include "ports/AppIdentity.h"
#include "ports/Workspace.h"

#include "automation/UpdateCheck.h"
#include "facade/Sorvane.h"
#include "journal/Lesson.h"
#include "journal/Store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QVariantList listOf(const Json& array) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(array.dump())).array().toVariantList();
}
} // namespace

void AppModel::refreshLearning() {
    if (!m_engine) return;
    m_lessons = listOf(toJson(m_engine->learner().lessons()));
    m_suggestions = listOf(toJson(m_engine->learner().suggestions()));
    emit learningChanged();
}

QString AppModel::appVersion() const {
    const QString version = m_services.identity().version();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

bool AppModel::isAcceptableOffer(const UpdateInfo& info) {
    return UpdateCheck::isAcceptable(info);
}

void AppModel::loadUpdateOffer() {
    if (!m_engine) return;
    if (const auto checked = m_engine->store().setting<DateTime>("updateLastChecked"))
        m_updateCheckedAt = fmt::toQDateTime(*checked);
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

} // namespace sorv::app

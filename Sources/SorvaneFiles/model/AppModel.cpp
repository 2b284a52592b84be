#include "model/AppModel.h"

#include "model/AppServices.h"
#include "ports/Workspace.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"

#include <QJSEngine>

namespace sorv::app {

AppModel::AppModel(AppServices& services, const QString& dataFolder, QObject* parent)
    : QObject(parent), m_services(services) {
    try {
        m_engine = std::make_unique<Sorvane>(dataFolder.toStdString());
    } catch (const std::exception& e) {
        m_startupError = QString::fromStdString(e.what());
    }
}

AppModel::~AppModel() = default;

AppModel& AppModel::shared() {
    static AppModel* model =
        new AppModel(AppServices::desktop(), QString::fromStdString(Store::defaultFolder()));
    return *model;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*) {
    AppModel* model = &shared();
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

void AppModel::setAlert(const QString& text) {
    if (text == m_alert) return;
    m_alert = text;
    // The alert lives in the main window: a message set while the window is hidden (from
    // the tray, a link, the file manager) would otherwise go unseen.
    if (!m_alert.isEmpty()) m_services.workspace().showMainWindow();
    emit alertChanged();
}

void AppModel::setSelection(const QString& key) {
    if (key == m_selection) return;
    m_selection = key;
    emit selectionChanged();
}

std::optional<Profile> AppModel::profile(const QString& id) const {
    Q_UNUSED(id);
    return std::nullopt;
}

QUrl AppModel::chooseFolder(const QString& prompt, const QString& message) {
    Q_UNUSED(prompt);
    Q_UNUSED(message);
    return {};
}

std::optional<Profile> AppModel::addFolder(const QUrl& folder, bool select, bool preview) {
    Q_UNUSED(folder);
    Q_UNUSED(select);
    Q_UNUSED(preview);
    return std::nullopt;
}

void AppModel::startPreview(const Profile& profile, RunTrigger trigger, bool temporary, bool fromOutside) {
    Q_UNUSED(profile);
    Q_UNUSED(trigger);
    Q_UNUSED(temporary);
    Q_UNUSED(fromOutside);
}

void AppModel::handle(const QUrl& url) {
    // Filled in with links, opened folders and rule files; until then the app only comes
    // forward.
    Q_UNUSED(url);
    m_services.workspace().showMainWindow();
}

void AppModel::openFolderForPreview(const QUrl& folder, bool fromOutside) {
    Q_UNUSED(folder);
    Q_UNUSED(fromOutside);
    m_services.workspace().showMainWindow();
}

void AppModel::undo(const QString& runID, const QString& item, bool renameOnClash) {
    Q_UNUSED(runID);
    Q_UNUSED(item);
    Q_UNUSED(renameOnClash);
}

void AppModel::setAutomationPaused(bool paused) {
    if (paused == m_automationPaused) return;
    m_automationPaused = paused;
    emit automationPausedChanged();
}

void AppModel::startAutomation() {}

void AppModel::prepareToQuit() {}

} // namespace sorv::app

#include "app/AppDelegate.h"

#include "app/ServiceEntry.h"
#include "model/AppModel.h"
#include "ports/AppIdentity.h"
#include "ports/Notifications.h"
#include "ports/Workspace.h"
#include "theme/Appearance.h"

#include <QPointer>
#include <QTimer>

namespace sorv::app {

AppDelegate::AppDelegate(AppModel& model, AppIdentity& identity, Appearance& appearance, Workspace& workspace,
                         QObject* parent)
    : QObject(parent), m_model(model), m_identity(identity), m_appearance(appearance),
      m_workspace(workspace) {}

void AppDelegate::didFinishLaunching(const QByteArray& appearanceOverride) {
    m_appearance.applyOverride(appearanceOverride);
    // A program the desktop does not know cannot be reached by a notification's action.
    m_notificationActions = m_identity.isInstalled();
    m_launched = true;
    QPointer<AppModel> model(&m_model);
    QTimer::singleShot(0, this, [this, model] {
        if (model) model->startAutomation();
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto& [request, forwarded] : waiting)
            act(request, forwarded);
    });
}

void AppDelegate::handle(const LaunchRequest& request, bool forwarded) {
    if (!m_launched || !m_waiting.isEmpty()) {
        m_waiting.append({request, forwarded});
        return;
    }
    // Like the system's open events, requests are acted on after the call that brought
    // them has returned.
    QTimer::singleShot(0, this, [this, request, forwarded] { act(request, forwarded); });
}

void AppDelegate::act(const LaunchRequest& request, bool forwarded) {
    if (!request.activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", request.activationToken.toUtf8());
    const LaunchActions actions = LaunchActions::from(request);
    for (const QUrl& url : actions.urls)
        m_model.handle(url);
    if (actions.tidyFolder) service::tidyFolder(*actions.tidyFolder, m_model);
    // Starting the app again while it runs is how one gets its window back.
    if (forwarded && actions.urls.isEmpty() && !actions.tidyFolder) m_workspace.showMainWindow();
}

void AppDelegate::notificationResponse(const QString& action, const std::optional<QString>& runID) {
    if (action == QLatin1String(notification::kUndoAction)) {
        if (runID) m_model.undo(*runID, {}, false);
    } else if (action == QLatin1String(notification::kDefaultAction)) {
        // The selection lives in the main window: it has to be on screen.
        m_workspace.showMainWindow();
        if (runID) m_model.select(AppModel::HistorySelection);
    }
}

void AppDelegate::answerNotificationsFrom(Notifications& notifications) {
    connect(&notifications, &Notifications::responded, this,
            [this](const QString& action, const std::optional<QString>& runID) {
                notificationResponse(action, runID);
            });
}

} // namespace sorv::app

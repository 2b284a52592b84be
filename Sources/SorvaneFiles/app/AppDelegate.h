#pragma once
// Finishes launching and routes what reaches the app from outside: launch requests of
// this and later launches (links, files, folders, the file manager's entry) and answers
// to the app's notifications. It keeps no state of its own beyond whether launching has
// finished; everything goes to the app model. Main thread only.

#include "app/LaunchRequest.h"

#include <QObject>

#include <optional>

namespace sorv::app {

class AppIdentity;
class AppModel;
class Appearance;
class Notifications;
class Workspace;

namespace notification {
inline constexpr const char* kCategory = "TIDIED";
inline constexpr const char* kUndoAction = "UNDO";
inline constexpr const char* kUndoTitle = "Undo";
inline constexpr const char* kDefaultAction = "default";
inline constexpr const char* kRunID = "runID";
} // namespace notification

class AppDelegate : public QObject {
    Q_OBJECT
  public:
    AppDelegate(AppModel& model, AppIdentity& identity, Appearance& appearance, Workspace& workspace,
                QObject* parent = nullptr);

    /// Once the windows exist, in this order: applies SORVANE_FILES_APPEARANCE
    /// (`appearanceOverride`); when installed, takes on the notifications' Undo action;
    /// starts taking the file manager's requests; then, after this call has returned,
    /// starts automation. Requests that arrived before are handled then, in order.
    void didFinishLaunching(const QByteArray& appearanceOverride);
    bool hasFinishedLaunching() const { return m_launched; }
    /// Whether the notifications carry the Undo action (only an installed app has them).
    bool notificationActionsRegistered() const { return m_notificationActions; }

    /// A launch's request, this one's own or one a later launch forwarded: its links
    /// and files go to the model in order, the file manager's selection to the service
    /// entry; a later launch without either brings the main window forward.
    void handle(const LaunchRequest& request, bool forwarded);

    /// The answer to a notification: its action and the run it offers to undo.
    void notificationResponse(const QString& action, const std::optional<QString>& runID);
    /// Takes the answers to the notifications of `notifications` from now on.
    void answerNotificationsFrom(Notifications& notifications);

  private:
    void act(const LaunchRequest& request, bool forwarded);

    AppModel& m_model;
    AppIdentity& m_identity;
    Appearance& m_appearance;
    Workspace& m_workspace;
    bool m_launched = false;
    bool m_notificationActions = false;
    QList<std::pair<LaunchRequest, bool>> m_waiting;
};

} // namespace sorv::app

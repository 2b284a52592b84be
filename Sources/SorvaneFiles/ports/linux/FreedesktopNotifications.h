#pragma once
// Notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus).
//
// Every call is asynchronous: a missing server can keep a call waiting for its start-up for
// half a minute. The server's capabilities are asked once, before the first notification;
// notifications posted meanwhile wait for the answer. Without a server they are dropped
// silently, and the next post asks again.
//
// An offer to undo is the action "UNDO" beside the default action, shown only when the
// server has the "actions" capability. Which run a notification offers to undo is kept
// here, by the notification's id, until the server says it was closed: an action is
// believed only from the current owner of the server's name and only for an id this
// process posted, and the run always comes from that record, never from the signal (any
// program on the bus can send a signal of that name). A new server owner forgets the ids of
// the old one. Bodies are escaped when the server reads markup in them; summaries are
// plain text by the protocol.
//
// Main thread only.

#include "ports/Notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QStringList>

namespace sorv::app {

class FreedesktopNotifications : public Notifications {
    Q_OBJECT
  public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    /// `appName` is shown by the server; `desktopId` names the desktop entry and icon.
    FreedesktopNotifications(QDBusConnection bus, QString appName, QString desktopId,
                             QObject* parent = nullptr);

    void post(const QString& title, const QString& body, const std::optional<QString>& undoRunID) override;

    /// `& < >` written as markup entities.
    static QString escapeMarkup(QString text);
    /// The actions of a notification: the default one, and Undo when offered and shown.
    static QStringList actionsFor(const QStringList& capabilities, bool offersUndo);

    /// The notifications posted and not yet closed, by the server's id.
    int openCount() const { return int(m_posted.size()); }

  private slots:
    void actionInvoked(const QDBusMessage& message);
    void notificationClosed(const QDBusMessage& message);
    void ownerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

  private:
    struct Waiting {
        QString title, body;
        std::optional<QString> undoRunID;
    };
    void askCapabilities();
    void send(const Waiting& notification);
    bool fromServer(const QDBusMessage& message) const;

    QDBusConnection m_bus;
    QString m_appName, m_desktopId;
    enum class State { unknown, asking, known } m_state = State::unknown;
    QStringList m_capabilities;
    QString m_owner; // unique bus name of the server that answered
    QList<Waiting> m_waiting;
    QHash<uint, std::optional<QString>> m_posted; // id → the run it offers to undo
};

} // namespace sorv::app

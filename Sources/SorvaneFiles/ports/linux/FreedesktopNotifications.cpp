/*
 * Turns posts into Notify calls once the server's capabilities are known, and turns ActionInvoked
 * signals back into responded. The first post moves the state from unknown to asking and queues;
 * the reply moves it to known, records the owner and flushes the queue, while an error returns it
 * to unknown. A successful Notify reply adds its id to m_posted, where the action handler looks it
 * up and the close handler removes it.
 */
#include "ports/linux/FreedesktopNotifications.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace sorv::app {

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kUndo = QStringLiteral("UNDO");
const QString kDefault = QStringLiteral("default");
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QString appName, QString desktopId,
                                                   QObject* parent)
    : Notifications(parent), m_bus(std::move(bus)), m_appName(std::move(appName)),
      m_desktopId(std::move(desktopId)) {
    if (!m_bus.isConnected()) return;
    const QString service = QString::fromLatin1(kService), path = QString::fromLatin1(kPath);
    m_bus.connect(service, path, kInterface, QStringLiteral("ActionInvoked"), QStringLiteral("us"), this,
                  SLOT(actionInvoked(QDBusMessage)));
    m_bus.connect(service, path, kInterface, QStringLiteral("NotificationClosed"), QStringLiteral("uu"), this,
                  SLOT(notificationClosed(QDBusMessage)));
    auto* watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &FreedesktopNotifications::ownerChanged);
}

QString FreedesktopNotifications::escapeMarkup(QString text) {
    // The ampersand has to go first: replaced last, it would also hit the entities just written
    // and turn &lt; into &amp;lt;.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

QStringList FreedesktopNotifications::actionsFor(const QStringList& capabilities, bool offersUndo) {
    if (!capabilities.contains(QStringLiteral("actions"))) return {};
    // The protocol wants a flat list of alternating keys and labels, so with undo the result is
    // default, Open, UNDO, Undo.
    QStringList actions{kDefault, QStringLiteral("Open")};
    if (offersUndo) actions << kUndo << QStringLiteral("Undo");
    return actions;
}

void FreedesktopNotifications::post(const QString& title, const QString& body,
                                    const std::optional<QString>& undoRunID) {
    if (!m_bus.isConnected()) return;
    if (m_state == State::known) {
        send({title, body, undoRunID});
        return;
    }
    m_waiting.append({title, body, undoRunID});
    // Posts that arrive in the asking state just join the queue, so one request serves them all.
    if (m_state == State::unknown) askCapabilities();
}

void FreedesktopNotifications::askCapabilities() {
    m_state = State::asking;
    const auto call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath), kInterface,
                                       QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // Emptying m_waiting before the outcome is known keeps the posts of a failed request from
        // being sent after a later success.
        const auto waiting = std::exchange(m_waiting, {});
        if (reply.isError()) {
            // No server: these are dropped; a later notification asks again.
            m_state = State::unknown;
            return;
        }
        m_state = State::known;
        m_capabilities = reply.value();
        // The sender of a reply is the server's unique bus name, such as :1.42. Signals carry the
        // same form, so fromServer can compare the two; the well-known name would not match.
        m_owner = reply.reply().service();
        for (const Waiting& notification : waiting)
            send(notification);
    });
}

void FreedesktopNotifications::send(const Waiting& notification) {
    const bool markup = m_capabilities.contains(QStringLiteral("body-markup"));
    const QStringList actions = actionsFor(m_capabilities, notification.undoRunID.has_value());
    QVariantMap hints{{QStringLiteral("desktop-entry"), m_desktopId}};
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                               kInterface, QStringLiteral("Notify"));
    // The 0 asks for a new notification instead of replacing one, and the -1 leaves the expiry
    // time to the server.
    call << m_appName << uint(0) << m_desktopId << notification.title
         << (markup ? escapeMarkup(notification.body) : notification.body) << actions << hints << int(-1);
    // Without the actions capability the list is empty, and the id is stored with no run even if
    // the caller gave one.
    const std::optional<QString> runID = actions.contains(kUndo) ? notification.undoRunID : std::nullopt;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, runID](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // Once ownerChanged has cleared m_owner, a late reply from the old server fails this
        // comparison, so its id cannot enter the emptied table.
        if (reply.isError() || reply.reply().service() != m_owner) return;
        m_posted.insert(reply.value(), runID);
    });
}

bool FreedesktopNotifications::fromServer(const QDBusMessage& message) const {
    // The owner is empty until a capabilities reply arrives and again after a change of owner; in
    // those spans no signal is accepted.
    return !m_owner.isEmpty() && message.service() == m_owner;
}

void FreedesktopNotifications::actionInvoked(const QDBusMessage& message) {
    if (!fromServer(message) || message.arguments().size() != 2) return;
    const uint id = message.arguments().at(0).toUInt();
    const QString key = message.arguments().at(1).toString();
    const auto posted = m_posted.constFind(id);
    if (posted == m_posted.constEnd()) return;
    if (key == kUndo) {
        // UNDO on an id stored without a run is ignored, whereas the default action is passed on
        // with the run absent.
        if (*posted) emit responded(kUndo, *posted);
    } else if (key == kDefault) {
        emit responded(kDefault, *posted);
    }
}

void FreedesktopNotifications::notificationClosed(const QDBusMessage& message) {
    if (!fromServer(message) || message.arguments().isEmpty()) return;
    m_posted.remove(message.arguments().at(0).toUInt());
}

void FreedesktopNotifications::ownerChanged(const QString&, const QString&, const QString&) {
    // Another server knows nothing of the old one's ids, nor has its capabilities.
    m_posted.clear();
    m_owner.clear();
    m_capabilities.clear();
    // A request in flight keeps the asking state, so its reply still flushes the queue and the
    // next post does not start a second one.
    if (m_state == State::known) m_state = State::unknown;
}

} // namespace sorv::app

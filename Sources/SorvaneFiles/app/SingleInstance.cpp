#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace sorv::app {

namespace {
constexpr auto kSocketName = "instance";
constexpr auto kLockName = "instance.lock";

// A folder only this user can enter: a real directory (not a link), owned by the user,
// with no permissions for group or others.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

QString ensurePrivate(const QString& path) {
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivateFolder(path) ? path : QString();
}
} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? privateFolder(&m_refused) : folder) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
}

void SingleInstance::takeConnections() {
    // A few at once: the rest wait in the server's queue (and behind it the system's), so
    // many senders holding big messages cannot make the app hold them all.
    while (m_buffers.size() < kMaxReading) {
        QLocalSocket* socket = m_server.nextPendingConnection();
        if (!socket) return;
        m_buffers.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        // A sender gets a few seconds for its whole message.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] { refuse(socket); });
        deadline->start(m_deadlineMs);
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void SingleInstance::refuse(QLocalSocket* socket) {
    socket->abort();
    drop(socket);
}

void SingleInstance::drop(QLocalSocket* socket) {
    if (m_buffers.remove(socket) == 0) return;
    socket->deleteLater();
    QTimer::singleShot(0, this, &SingleInstance::takeConnections);
}

SingleInstance::~SingleInstance() {
    // The connections go with the server, after the buffers: they must not report back.
    for (QLocalSocket* socket : m_buffers.keys())
        socket->disconnect(this);
    m_buffers.clear();
    m_server.close();
}

QString SingleInstance::privateFolder(QString* refused) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) {
        const QString folder = ensurePrivate(QDir(runtime).filePath("sorvane-files"));
        if (!folder.isEmpty()) return folder;
    }
    const QString shared = QDir(QDir::tempPath()).filePath(QString("sorvane-files-%1").arg(getuid()));
    const QString folder = ensurePrivate(shared);
    if (!folder.isEmpty()) return folder;
    // Anyone may make that name in the shared temporary folder first. The user's cache
    // folder is theirs alone.
    if (refused) *refused = shared;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    return ensurePrivate(QDir(cache).filePath(QStringLiteral("sorvane-files-instance")));
}

QString SingleInstance::socketPath() const {
    return QDir(m_folder).filePath(kSocketName);
}

SingleInstance::Role SingleInstance::start(const LaunchRequest& request, int waitMs) {
    if (m_folder.isEmpty()) return Role::failed;
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(kLockName));
    m_lock->setStaleLockTime(0); // held for the whole life of the instance
    if (m_lock->tryLock(0)) return Role::primary;
    m_lock.reset();
    return forward(request, waitMs) ? Role::forwarded : Role::failed;
}

bool SingleInstance::forward(const LaunchRequest& request, int waitMs) {
    const QByteArray message = request.encode();
    if (message.size() - 4 > LaunchRequest::kMaxBytes) return false;
    QDeadlineTimer deadline(waitMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(1000)) {
            socket.write(message);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
            }
            // The instance closes the connection once it has the whole message.
            const bool delivered =
                socket.bytesToWrite() == 0 &&
                (socket.state() == QLocalSocket::UnconnectedState ||
                 socket.waitForDisconnected(std::max<qint64>(deadline.remainingTime(), 2000)));
            return delivered;
        }
        if (deadline.hasExpired()) return false;
        // The instance holds the lock but is still launching.
        QThread::msleep(100);
    }
}

bool SingleInstance::listen() {
    if (!m_lock) return false;
    // Holding the lock makes any socket left behind one of a crashed instance.
    QLocalServer::removeServer(socketPath());
    return m_server.listen(socketPath());
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    if (!m_buffers.contains(socket)) return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->read(LaunchRequest::kMaxBytes + 5 - buffer.size());
    if (buffer.size() < 4) return;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > quint32(LaunchRequest::kMaxBytes) || buffer.size() > qsizetype(length) + 4) {
        refuse(socket);
        return;
    }
    if (buffer.size() < qsizetype(length) + 4) return;
    const auto request = LaunchRequest::decode(buffer.mid(4));
    // One message per connection: whatever follows is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    buffer.clear();
    socket->disconnectFromServer();
    if (request) emit received(*request);
}

} // namespace sorv::app

#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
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
    : QObject(parent), m_folder(folder.isEmpty() ? privateFolder() : folder) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) {
        const QString folder = ensurePrivate(QDir(runtime).filePath("sorvane-files"));
        if (!folder.isEmpty()) return folder;
    }
    return ensurePrivate(QDir(QDir::tempPath()).filePath(QString("sorvane-files-%1").arg(getuid())));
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
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    if (buffer.size() < 4) return;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > quint32(LaunchRequest::kMaxBytes) || buffer.size() > qsizetype(length) + 4) {
        socket->abort();
        return;
    }
    if (buffer.size() < qsizetype(length) + 4) return;
    const auto request = LaunchRequest::decode(buffer.mid(4));
    m_buffers.remove(socket);
    socket->disconnectFromServer();
    if (request) emit received(*request);
}

} // namespace sorv::app

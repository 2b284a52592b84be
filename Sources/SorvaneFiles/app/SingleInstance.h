#pragma once
// One running instance per user. The first launch takes a lock file and, once it has
// finished launching, listens on a local socket; later launches send it their
// `LaunchRequest` and exit. Both live in a private folder of the user: "sorvane-files"
// in $XDG_RUNTIME_DIR, else "sorvane-files-<uid>" in the temporary folder, made with
// mode 0700 and refused when it is not a real folder owned by the user with no access
// for others; when another user took that name first, "sorvane-files-instance" in the
// user's cache folder. The lock, not the socket, decides who serves, so two launches at once
// cannot both remove and re-create the socket.
//
// Main thread only; `received` is emitted there.

#include "app/LaunchRequest.h"

#include <QHash>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

class QLocalSocket;

namespace sorv::app {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    enum class Role { primary, forwarded, failed };

    /// `folder` empty: the default private folder.
    explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The private folder, created when missing; empty when there is no safe one. When the
    /// shared temporary folder's place was taken by someone else, `refused` gets it and a
    /// folder in the user's cache folder serves instead.
    static QString privateFolder(QString* refused = nullptr);
    /// The shared place that was refused when this instance chose its folder; empty when
    /// none was.
    QString refusedFolder() const { return m_refused; }
    bool hasFolder() const { return !m_folder.isEmpty(); }

    /// Becomes the primary instance, or hands `request` to the one running (waiting up to
    /// `waitMs` for it to start listening when it is still launching).
    Role start(const LaunchRequest& request, int waitMs = 10000);
    /// Starts taking requests (primary only). Requests are emitted one by one.
    bool listen();
    QString socketPath() const;

    /// Connections read at once; more wait until one of these has ended.
    static constexpr int kMaxReading = 4;
    /// How long a connection may take to send its whole message (default 5 s).
    void setDeadline(int ms) { m_deadlineMs = ms; }

  signals:
    void received(const sorv::app::LaunchRequest& request);

  private:
    void takeConnections();
    void refuse(QLocalSocket* socket);
    void drop(QLocalSocket* socket);
    void readFrom(QLocalSocket* socket);
    bool forward(const LaunchRequest& request, int waitMs);

    QString m_refused;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    QHash<QLocalSocket*, QByteArray> m_buffers; // the connections being read
    int m_deadlineMs = 5000;
};

} // namespace sorv::app

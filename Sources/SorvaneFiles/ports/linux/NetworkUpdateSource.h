#pragma once
// The update manifest over HTTPS, one fresh network manager per check, so nothing is kept
// between checks: no cache, no cookies, no connections.
//
// Each request waits 20 seconds at most for the server, sends the given User-Agent, a
// neutral Accept-Language (Qt would otherwise send the user's languages) and asks for an
// uncompressed body, which is given up beyond 1 MiB. TLS is verified against the system's
// certificates (tests add their own authority); a redirect may never leave https.
//
// Main thread only.

#include "ports/UpdateSource.h"

#include <QList>
#include <QSslCertificate>
#include <QUrl>

namespace sorv::app {

class NetworkUpdateSource : public UpdateSource {
  public:
    static constexpr qint64 kMaxBody = 1 << 20;
    static constexpr int kTimeoutMs = 20000;

    /// The publisher's manifest and key (the build settings).
    NetworkUpdateSource();
    /// Another address and key; `extraAuthorities` are trusted besides the system's.
    NetworkUpdateSource(QUrl url, std::string publicKey, QList<QSslCertificate> extraAuthorities = {});

    void fetch(const QByteArray& userAgent, Done done) override;
    std::string publicKey() const override { return m_publicKey; }

  private:
    QUrl m_url;
    std::string m_publicKey;
    QList<QSslCertificate> m_extraAuthorities;
};

} // namespace sorv::app

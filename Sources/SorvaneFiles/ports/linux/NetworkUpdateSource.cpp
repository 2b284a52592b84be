/*
 * Performs one uncached GET per fetch, on a network manager created for that request, and gathers
 * the body in shared state under a size cap. The readyRead handler appends chunks and aborts past
 * the cap; the finished handler takes what is left, judges the outcome and calls done. The manager
 * owns the reply, so deleting it ends both.
 */
#include "ports/linux/NetworkUpdateSource.h"

#include "automation/UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>

namespace sorv::app {

NetworkUpdateSource::NetworkUpdateSource()
    : NetworkUpdateSource(QUrl(QString::fromStdString(UpdateCheck::manifestURL())),
                          UpdateCheck::publicKey()) {}

NetworkUpdateSource::NetworkUpdateSource(QUrl url, std::string publicKey,
                                         QList<QSslCertificate> extraAuthorities)
    : m_url(std::move(url)), m_publicKey(std::move(publicKey)),
      m_extraAuthorities(std::move(extraAuthorities)) {}

void NetworkUpdateSource::fetch(const QByteArray& userAgent, Done done) {
    auto* manager = new QNetworkAccessManager;
    manager->setCookieJar(nullptr); // none kept; the request also neither sends nor saves any
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setRawHeader("Accept-Language", "*");
    // An uncompressed body keeps the size cap true of what is actually held.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // This adds to the default authorities, so the usual ones still count.
        tls.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = manager->get(request);
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge] {
        if (*tooLarge) return;
        // Unread bytes are counted before they are appended, so the body never exceeds kMaxBody;
        // reaching it exactly is allowed.
        if (body->size() + reply->bytesAvailable() > kMaxBody) {
            *tooLarge = true;
            // The flag is already set when abort makes the reply emit finished, so that handler
            // skips the unread bytes and reports absence.
            reply->abort();
            return;
        }
        body->append(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, body, tooLarge, done] {
        if (!*tooLarge && reply->bytesAvailable() > 0) {
            if (body->size() + reply->bytesAvailable() > kMaxBody)
                *tooLarge = true;
            else
                body->append(reply->readAll());
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A 204 or 404 gives absence, and the scheme is that of the final URL, after redirects.
        const bool ok = reply->error() == QNetworkReply::NoError && status == 200 && !*tooLarge &&
                        reply->url().scheme() == QLatin1String("https");
        // Destruction waits for the event loop because this runs inside a signal of the manager's
        // own reply.
        manager->deleteLater();
        done(ok ? std::optional<QByteArray>(*body) : std::nullopt);
    });
}

} // namespace sorv::app

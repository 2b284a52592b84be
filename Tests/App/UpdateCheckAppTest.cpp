// The update check end to end: a loopback HTTPS server with a certificate made for the
// test and a manifest signed with a key made for the test, the real network source, and
// the model's handling of what comes back.

#ifndef Q_MOC_RUN // moc cannot read the C++20 standard headers these bring in
#include "automation/UpdateCheck.h"
#include "facade/Sorvane.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeClock.h"
#include "ports/fakes/FakeNotifications.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/NetworkUpdateSource.h"
#endif

#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_MOC_RUN
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#endif

using namespace sorv;
using namespace sorv::app;

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Gives a new key of the OpenSSL type, owned by the returned pointer and freed with EVP_PKEY_free.
// The curve has to be set between the init and the generation, and only for EC: an Ed25519 key has
// no curve to choose.
Key makeKey(int type) {
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(type, nullptr);
    EVP_PKEY_keygen_init(ctx);
    if (type == EVP_PKEY_EC) EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_X9_62_prime256v1);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    return {key, EVP_PKEY_free};
}

// The raw public key as Base64, the form NetworkUpdateSource is given. It is for Ed25519 keys,
// whose raw public key is exactly 32 bytes and so fills the buffer, giving 44 characters of text.
std::string publicKeyText(EVP_PKEY* key) {
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &size);
    return QByteArray(reinterpret_cast<const char*>(raw), int(size)).toBase64().toStdString();
}

// A self-signed certificate for 127.0.0.1, which the test trusts as its own authority.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};
// Builds the certificate with OpenSSL, writes it and its key as PEM into memory, and reads both
// back as Qt types, so the OpenSSL objects need not outlive the call.
TestCertificate makeCertificate() {
    Key key = makeKey(EVP_PKEY_EC);
    X509* x = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, the one that may carry the extensions
    // added below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour before now to an hour after, in seconds, so the start never lies ahead of
    // the moment the client checks it.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate its own authority.
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // The client compares the address it connects to with the alternative name, and CA:TRUE lets
    // the certificate serve as the authority handed to the source.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // The certificate takes a copy, so the extension is still ours to free; -1 appends it
        // after those already there.
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(x, key.get(), EVP_sha256());
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
    // freed.
    const QByteArray pem(data, int(size));
    BIO_free(bio);
    X509_free(x);
    return {QSslCertificate(pem), QSslKey(pem, QSsl::Ec)};
}

// Answers every request with `status` and `body`, and keeps the request's header lines.
class ManifestServer : public QObject {
  public:
    explicit ManifestServer(const TestCertificate& cert) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(cert.certificate);
        tls.setPrivateKey(cert.key);
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // A QSslServer queues a connection as pending once its TLS handshake is done, so what
            // is read here is already decrypted.
            auto* socket = static_cast<QSslSocket*>(m_server.nextPendingConnection());
            // One buffer for each connection, kept alive by the handler below, since a request may
            // arrive in several pieces.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                // The blank line ends the headers, and a GET has no body, so the request is
                // complete then.
                if (!request->contains("\r\n\r\n")) return;
                lastRequest = *request;
                ++requests;
                // The status and body are read when the request arrives, so a test can change them
                // between two fetches on the same server.
                QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) +
                                    " X\r\nContent-Length: " + QByteArray::number(body.size()) +
                                    "\r\nConnection: close\r\n";
                if (!setCookie.isEmpty()) answer += "Set-Cookie: " + setCookie + "\r\n";
                socket->write(answer + "\r\n" + body);
                // Closes only after the written answer has gone out, as the Connection header
                // announced.
                socket->disconnectFromHost();
            });
        });
        // No port is given, so the system picks a free one; url() asks the server for it.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(
            QString("https://127.0.0.1:%1/downloads/sorvane-files/update.json").arg(m_server.serverPort()));
    }
    // Looks the name up in the last request without regard to case. For "User-Agent:
    // SorvaneFiles/1.0.0" it skips the 10 letters and the colon, then trims the space and the
    // trailing carriage return. A missing header gives an empty value.
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : lastRequest.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ":")) return line.mid(name.size() + 1).trimmed();
        return {};
    }

    int status = 200;
    QByteArray body, setCookie, lastRequest;
    int requests = 0;

  private:
    QSslServer m_server;
};

UpdateInfo offer(const std::string& version) {
    return UpdateInfo{"sorvane-files", version,      "https://example.org/download",
                      std::nullopt,    std::nullopt, std::nullopt};
}

// The outer optional tells whether the callback came, the inner one is its answer. A timeout and a
// refused answer both come back as nullopt. The wait runs the event loop, which the test's server
// needs too, as it lives in the same thread.
std::optional<QByteArray> fetchOnce(UpdateSource& source) {
    std::optional<std::optional<QByteArray>> got;
    source.fetch("SorvaneFiles/1.0.0", [&](std::optional<QByteArray> body) { got = std::move(body); });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 15000)) return std::nullopt;
    return *got;
}

// Counts the fetches and fails each one. The count rises inside fetch, but the failure is
// delivered from the event loop, so a test must let the loop run before the model hears of it.
struct FakeUpdateSourceCounter : UpdateSource {
    void fetch(const QByteArray&, Done done) override {
        ++requests;
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
    std::string publicKey() const override { return {}; }
    int requests = 0;
};

// `signer` is the key whose public half the sources are given; `other` makes signatures that are
// well formed but come from a key no source knows.
struct Keys {
    TestCertificate cert = makeCertificate();
    Key signer = makeKey(EVP_PKEY_ED25519);
    Key other = makeKey(EVP_PKEY_ED25519);
};

} // namespace

// The keys are made once and shared by the tests; servers, sources and models are made anew in
// each test, so counts and stored settings don't carry over.
class UpdateCheckAppTest : public QObject {
    Q_OBJECT
    Keys m_keys;

  private slots:
    void initTestCase() {
        QVERIFY(!m_keys.cert.certificate.isNull());
        QVERIFY(!m_keys.cert.key.isNull());
    }

    // The locale is made German first, so that a request giving away the user's language would
    // show it as "de-de". The server also sets a cookie in its first answer, which gives the
    // second fetch something it could send back.
    void theRequestSendsOnlyTheVersion() {
        qputenv("LANG", "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ManifestServer server(m_keys.cert);
        server.body = QByteArray::fromStdString(UpdateCheck::sign(offer("2.0"), m_keys.signer.get()));
        server.setCookie = "tracker=1";
        NetworkUpdateSource source(server.url(), publicKeyText(m_keys.signer.get()),
                                   {m_keys.cert.certificate});
        QVERIFY(fetchOnce(source).has_value());
        QCOMPARE(server.header("User-Agent"), QByteArray("SorvaneFiles/1.0.0"));
        QCOMPARE(server.header("Accept-Language"), QByteArray("*"));
        QCOMPARE(server.header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(!server.lastRequest.toLower().contains("de-de"));
        QVERIFY(server.lastRequest.startsWith("GET /downloads/sorvane-files/update.json HTTP/1.1\r\n"));
        // A cookie the server set is never sent back.
        QVERIFY(fetchOnce(source).has_value());
        QCOMPARE(server.header("Cookie"), QByteArray());
        // Later tests in this program run with the C locale instead of the German one.
        QLocale::setDefault(QLocale::c());
    }

    // The certificate, the status and the size can each stop a body on its own, so the cases
    // change one at a time. What the body says plays no part here: a body of blanks passes, and
    // judging the signature is left to the model.
    void answersThatGiveNoBody() {
        ManifestServer server(m_keys.cert);
        server.body = "{}";
        // An authority the system does not know: TLS is verified.
        NetworkUpdateSource untrusted(server.url(), publicKeyText(m_keys.signer.get()));
        QCOMPARE(fetchOnce(untrusted), std::nullopt);
        NetworkUpdateSource source(server.url(), publicKeyText(m_keys.signer.get()),
                                   {m_keys.cert.certificate});
        server.status = 404;
        QCOMPARE(fetchOnce(source), std::nullopt);
        server.status = 200;
        // The limit itself is allowed: one byte more gives nothing, while exactly kMaxBody bytes
        // arrive whole.
        server.body = QByteArray(NetworkUpdateSource::kMaxBody + 1, ' ');
        QCOMPARE(fetchOnce(source), std::nullopt);
        server.body = QByteArray(NetworkUpdateSource::kMaxBody, ' ');
        QCOMPARE(fetchOnce(source)->size(), NetworkUpdateSource::kMaxBody);
    }

    // The steps build on one model and their order matters: the refused answers come first, while
    // there is no offer and no check time yet that could hide a wrongly accepted one.
    void theModelTakesOnlyASignedNewerOfferAndAnnouncesItOnce() {
        ManifestServer server(m_keys.cert);
        NetworkUpdateSource source(server.url(), publicKeyText(m_keys.signer.get()),
                                   {m_keys.cert.certificate});
        QTemporaryDir data;
        FakeWorkspace workspace;
        FakeAppIdentity identity;
        identity.installed = true;
        identity.appVersion = "1.5";
        FakeNotifications notes;
        FakeClock clock;
        AppServices services{workspace, identity, {&notes, &source, nullptr}, &clock};
        AppModel model{services, data.filePath("Sorvane Files")};
        QVERIFY(model.hasEngine());
        // Clears the alert so that what is read afterwards belongs to this check. The server
        // counts a request before it answers, so a further 300 ms lets the answer reach the model.
        const auto check = [&](bool manual) {
            const int before = server.requests;
            model.setAlert({});
            model.checkForUpdates(manual);
            QTRY_VERIFY(server.requests > before);
            QTest::qWait(300);
        };

        const std::string good = UpdateCheck::sign(offer("2.0"), m_keys.signer.get());
        std::string changed = good;
        // Puts in a letter sure to differ, 'B' for an 'A' and 'A' for the rest, and keeps the
        // length.
        changed[20] = changed[20] == 'A' ? 'B' : 'A';
        const struct {
            const char* name;
            int status;
            std::string body;
        } refused[] = {
            {"a changed byte", 200, changed},
            {"another key", 200, UpdateCheck::sign(offer("2.0"), m_keys.other.get())},
            {"404", 404, good},
        };
        for (const auto& c : refused) {
            server.status = c.status;
            server.body = QByteArray::fromStdString(c.body);
            check(true);
            QCOMPARE(model.alert(),
                     QString("Couldn’t check for updates right now. Sorvane File will try again later."));
            QVERIFY2(!model.update(), c.name);
            QVERIFY(!model.updateCheckedAt().isValid());
        }

        server.status = 200;
        // An offer of the installed version is a successful check: it sets the check time, but is
        // neither published nor announced.
        server.body = QByteArray::fromStdString(UpdateCheck::sign(offer("1.5"), m_keys.signer.get()));
        check(true);
        QCOMPARE(model.alert(), QString("You have the latest version (1.5)."));
        QVERIFY(model.updateCheckedAt().isValid());
        QVERIFY(notes.posted.isEmpty());

        server.body = QByteArray::fromStdString(good);
        // A check nobody asked for stays out of the alert and posts a notification instead.
        check(false);
        QVERIFY(model.update());
        QCOMPARE(model.update()->version, "2.0");
        QCOMPARE(model.alert(), QString());
        QCOMPARE(notes.posted.size(), 1);
        QCOMPARE(notes.posted.at(0).title, QString("Sorvane File 2.0 is available"));
        QCOMPARE(notes.posted.at(0).body,
                 QString("Open Settings › General to download it. Nothing changes until you install it."));
        check(true); // found again: published, not announced again
        QCOMPARE(notes.posted.size(), 1);
        // The announced version is kept in the store, as the mark of what the user has been told.
        QCOMPARE(model.engine()->store().setting<std::string>("updateNotified"),
                 std::optional<std::string>("2.0"));
    }

    void whenAChecksIsDue() {
        QTemporaryDir data;
        FakeWorkspace workspace;
        FakeAppIdentity identity;
        FakeClock clock;
        FakeUpdateSourceCounter source;
        AppServices services{workspace, identity, {nullptr, &source, nullptr}, &clock};
        AppModel model{services, data.filePath("Sorvane Files")};
        model.checkForUpdatesIfDue(); // never checked: due; it fails
        QCOMPARE(source.requests, 1);
        // Lets the failure queued by the fake source reach the model before the clock moves.
        QTest::qWait(50);
        // Six hours are 21600 seconds: this stops one second short, and the advance by 1 below
        // reaches the limit.
        clock.advance(21599);
        model.checkForUpdatesIfDue();
        QCOMPARE(source.requests, 1); // a failing server is asked every 6 hours at most
        clock.advance(1);
        model.checkForUpdatesIfDue();
        QCOMPARE(source.requests, 2);
        model.engine()->store().setSetting("checkUpdates", false);
        // A whole day is well past the six hours, so only the setting can hold this check back.
        clock.advance(86400);
        model.checkForUpdatesIfDue();
        QCOMPARE(source.requests, 2);
        model.checkForUpdates(true); // a manual check still runs
        QCOMPARE(source.requests, 3);
    }
};

QTEST_MAIN(UpdateCheckAppTest)
#include "UpdateCheckAppTest.moc"

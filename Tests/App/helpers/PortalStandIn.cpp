// A stand-in for the desktop portal's settings on the test's private session bus: it
// answers the colour scheme it was started with (as old portals do, a variant inside a
// variant) and changes it, with the portal's change signal, for each line
// "scheme N" read from standard input. Prints "ready" once it owns its name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

class Settings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  public:
    explicit Settings(uint scheme) : m_scheme(scheme) {}

    void setScheme(uint scheme) {
        m_scheme = scheme;
        emit SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(QVariant(scheme)));
    }

  public slots:
    QDBusVariant Read(const QString& ns, const QString& key) {
        if (!known(ns, key)) return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(m_scheme))));
    }
    QDBusVariant ReadOne(const QString& ns, const QString& key) {
        if (!known(ns, key)) return {};
        return QDBusVariant(QVariant(m_scheme));
    }

  signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

  private:
    bool known(const QString& ns, const QString& key) {
        if (ns == "org.freedesktop.appearance" && key == "color-scheme") return true;
        sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        return false;
    }
    uint m_scheme;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Settings settings(argc > 1 ? uint(std::stoul(argv[1])) : 0);
    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/portal/desktop", &settings,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService("org.freedesktop.portal.Desktop")) {
        std::fputs("cannot own the portal's name\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        buffer[n] = '\0';
        unsigned scheme = 0;
        for (const char* line = buffer; line && *line;
             line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr)
            if (std::sscanf(line, "scheme %u", &scheme) == 1) settings.setScheme(scheme);
    });
    return app.exec();
}

#include "PortalStandIn.moc"

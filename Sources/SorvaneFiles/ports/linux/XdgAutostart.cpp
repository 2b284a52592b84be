#include "ports/linux/XdgAutostart.h"

#include "ports/AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sorv::app {

namespace {

QString configHome() {
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(set)) return set;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Characters that make an argument need quotes.
bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

XdgAutostart::XdgAutostart(const AppIdentity& identity, QString program)
    : m_identity(identity), m_program(std::move(program)) {}

QString XdgAutostart::entryPath() const {
    return configHome() + QStringLiteral("/autostart/") + m_identity.desktopId() + QStringLiteral(".desktop");
}

QString XdgAutostart::execValue(const QString& program) {
    // First the command line's own quoting, then "%" doubled (field codes), then the
    // escapes of a desktop-entry string value, which the reader undoes before it splits
    // the command line.
    bool quote = false;
    for (QChar c : program)
        quote = quote || isReserved(c);
    QString argument;
    if (quote) {
        argument += QLatin1Char('"');
        for (QChar c : program) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = program;
    }
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString value;
    for (QChar c : argument) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

bool XdgAutostart::isEnabled() const {
    return isEnabledEntry(entryPath());
}

bool XdgAutostart::isEnabledEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // An entry is small; one far larger is not ours and reads as off.
    if (file.size() > 64 * 1024) return false;
    // Only the main group counts, and within it the last value of a key, as the desktop
    // reads it. "Hidden" means the entry is deleted; GNOME's own switch turns it off.
    bool inMain = false;
    bool hidden = false;
    bool gnomeEnabled = true;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Hidden") hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") gnomeEnabled = value != "false";
    }
    return !hidden && gnomeEnabled;
}

std::optional<QString> XdgAutostart::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("The autostart entry couldn’t be removed");
        return std::nullopt;
    }
    if (!m_identity.isInstalled()) return QStringLiteral("Sorvane File runs from a build folder");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("The autostart folder couldn’t be made");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Sorvane File\nExec=") +
                          execValue(m_program) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    file.write(entry.toUtf8());
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

} // namespace sorv::app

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
    return QFile::exists(entryPath());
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

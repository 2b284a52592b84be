#include "ports/linux/PortalColorScheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace sorv::app {

namespace {
constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";
constexpr auto kNamespace = "org.freedesktop.appearance";
constexpr auto kKey = "color-scheme";
} // namespace

PortalColorScheme::PortalColorScheme(QObject* parent) : ColorSchemeSource(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribing by service name lets only the portal's current owner change the scheme.
    // The bus finds the slot's parameter types by name, which only registered types have.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // Never wait on the bus from the main thread: a missing portal can take the bus's
    // whole activation time-out to fail.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError()) apply(fromPortalValue(reply.value()));
        w->deleteLater();
    });
}

std::optional<ColorScheme> PortalColorScheme::fromPortalValue(const QVariant& value) {
    QVariant v = value;
    // Older portals answer Read with a variant inside a variant.
    for (int depth = 0; depth < 4; ++depth) {
        if (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
        } else if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto arg = v.value<QDBusArgument>();
            if (arg.currentType() != QDBusArgument::VariantType) return std::nullopt;
            v = qdbus_cast<QDBusVariant>(arg).variant();
        } else {
            break;
        }
    }
    switch (v.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong() == 1 ? ColorScheme::dark : ColorScheme::light;
    default:
        return std::nullopt;
    }
}

void PortalColorScheme::settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey)) return;
    apply(fromPortalValue(QVariant::fromValue(value)));
}

void PortalColorScheme::apply(std::optional<ColorScheme> scheme) {
    if (!scheme || scheme == m_scheme) return;
    m_scheme = scheme;
    emit changed();
}

} // namespace sorv::app

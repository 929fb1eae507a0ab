/*
 * Follows the desktop's light or dark preference through the settings portal on the session bus.
 * The constructor subscribes to changes and asks once for the present value without blocking. Both
 * answers are unwrapped to a number and end in apply(), which alone updates the scheme and emits
 * the signal.
 */
#include "ColorSchemeMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vellora {

namespace {
constexpr QLatin1StringView kPortal("org.freedesktop.portal.Desktop");
constexpr QLatin1StringView kPath("/org/freedesktop/portal/desktop");
constexpr QLatin1StringView kSettings("org.freedesktop.portal.Settings");
constexpr QLatin1StringView kAppearance("org.freedesktop.appearance");
constexpr QLatin1StringView kColorScheme("color-scheme");

/// The portal wraps the value in one or two variants, depending on its version.
unsigned unwrapped(QVariant value)
{
    // A 1 inside two variants takes two turns to reach. A value that is not a number ends as 0,
    // which apply() treats as no preference.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}
} // namespace

ColorSchemeMonitor::ColorSchemeMonitor(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before the read means that a change made while the answer is under way is not
    // missed.
    bus.connect(kPortal, kPath, kSettings, QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortal, kPath, kSettings, QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        // A failed read, as when no portal is running, leaves the scheme as it was.
        if (!reply.isError())
            apply(unwrapped(QVariant::fromValue(reply.value())));
    });
}

void ColorSchemeMonitor::settingChanged(const QDBusMessage& change)
{
    const QList<QVariant> arguments = change.arguments();
    // The signal covers other settings too, so its namespace and key are compared before the value
    // is used.
    if (arguments.size() == 3 && arguments[0].toString() == kAppearance && arguments[1].toString() == kColorScheme)
        apply(unwrapped(arguments[2]));
}

void ColorSchemeMonitor::apply(unsigned value)
{
    const Scheme scheme = value == 1 ? Scheme::dark : value == 2 ? Scheme::light : Scheme::noPreference;
    // The read and the signal may report the same value; listeners are told only once.
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit schemeChanged(scheme);
}

} // namespace vellora

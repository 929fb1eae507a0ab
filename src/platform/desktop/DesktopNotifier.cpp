/*
 * Builds one Notify call for the session bus and sends it asynchronously, handing the pending call
 * back to the caller. A caller about to exit passes that call to the waiting loop, which keeps
 * Qt's events running until the answer or the deadline comes.
 */
#include "DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QVariantMap>

namespace vellora::DesktopNotifier {

QDBusPendingCall notify(const QString& summary, const QString& body, Urgency urgency)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QDBusPendingCall::fromCompletedCall(QDBusMessage());
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    // The notification specification defines urgency as a byte, so the enum travels as uchar; an
    // int would go out as a different D-Bus type.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral(VELLORA_APPLICATION_ID)},
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency))}};
    // No id to replace, the entry's own icon, no actions, the server's own timeout.
    call << QStringLiteral("Vellora Sync") << 0U << QStringLiteral("vellora-sync") << summary << body << QStringList()
         << hints << -1;
    return bus.asyncCall(call);
}

void waitForDelivery(const QDBusPendingCall& call, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!call.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace vellora::DesktopNotifier

#pragma once

#include <QDBusPendingCall>
#include <QString>

/// Shows notices on the desktop through the freedesktop notification service
/// ("org.freedesktop.Notifications" on the session bus). Notices name the application and its
/// desktop entry, so the desktop shows its icon and groups them. Without a session bus or a
/// service a notice is silently dropped. Main thread only.
namespace vellora::DesktopNotifier {

enum class Urgency : unsigned char { low = 0, normal = 1, critical = 2 };

/// Sends the notice without waiting for the service; the returned call ends when it has
/// answered, for a program that is about to exit.
QDBusPendingCall notify(const QString& summary, const QString& body, Urgency urgency);

/// Waits at most `milliseconds` for the service to take `call`.
void waitForDelivery(const QDBusPendingCall& call, int milliseconds);

} // namespace vellora::DesktopNotifier

/*
 * Settles in the constructor which role this launch has, by trying to own the application id on
 * the session bus. The owner exports its Activate slot, and a later launch calls it through
 * activateFirst. Both derive the object path with objectPathOf, so they meet at the same object.
 */
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace vellora {

SingleInstance::SingleInstance(const QString& applicationId, QObject* parent)
    : QObject(parent)
    , m_applicationId(applicationId)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Not queued behind the owner: a later launch is to hand over and end, not to wait its turn.
    const auto reply = bus.interface()->registerService(
        applicationId, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_role = bus.registerObject(objectPathOf(applicationId), this, QDBusConnection::ExportScriptableSlots)
            ? Role::first
            : Role::alone;
        return;
    }
    // An invalid reply says nothing about another owner, so the role stays alone.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceNotRegistered)
        m_role = Role::later;
}

bool SingleInstance::activateFirst() const
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_applicationId, objectPathOf(m_applicationId),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    // Activate takes one map argument, so an empty one is sent to match the slot's signature.
    call << QVariantMap();
    // Blocks the caller for at most five seconds; a timeout arrives as an error message and gives
    // false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString SingleInstance::objectPathOf(const QString& applicationId)
{
    // "app.vellora.sync" becomes "/app/vellora/sync". Dashes turn into underscores because D-Bus
    // object paths do not allow them.
    QString path = QStringLiteral("/") + applicationId;
    path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

// The capital letter is required, since the slot's name is exported as the D-Bus method name.
void SingleInstance::Activate(const QVariantMap&)
{
    emit activated();
}

} // namespace vellora

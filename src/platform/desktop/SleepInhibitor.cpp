/*
 * Asks logind over the system bus for a lock against sleep and idling, without waiting for the
 * answer. The constructor sends the call, and the answer's handler puts a descriptor into a Lock
 * that the handler and the object own together. The destructor marks that Lock released, so an
 * answer that comes later leaves it empty.
 */
#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <unistd.h>

namespace vellora {

/// The lock's file descriptor; logind releases the lock when its last copy is closed. Shared
/// with the pending answer, which may arrive after the inhibitor is gone.
struct SleepInhibitor::Lock {
    int descriptor = -1;
    bool released = false;

    ~Lock()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

SleepInhibitor::SleepInhibitor(const std::string& applicationName, const std::string& reason)
    : m_lock(std::make_shared<Lock>())
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QString::fromStdString(applicationName) << QString::fromStdString(reason)
         << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [lock = m_lock](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
        if (lock->released || reply.isError() || !reply.value().isValid())
            return;
        // The reply closes its own descriptor when it goes, so the Lock needs a duplicate to keep
        // the inhibitor beyond this handler.
        lock->descriptor = ::dup(reply.value().fileDescriptor());
    });
}

SleepInhibitor::~SleepInhibitor()
{
    m_lock->released = true;
    if (m_lock->descriptor >= 0) {
        ::close(m_lock->descriptor);
        // ~Lock closes a descriptor that is not negative; without this reset it would close the
        // same number again, perhaps after something else had been given it.
        m_lock->descriptor = -1;
    }
}

std::shared_ptr<void> SleepInhibitor::forVelloraSync(const std::string& reason)
{
    return std::make_shared<SleepInhibitor>("Vellora Sync", reason);
}

bool SleepInhibitor::isHeld() const
{
    return m_lock->descriptor >= 0;
}

} // namespace vellora

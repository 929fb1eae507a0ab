#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace vellora::testing {

/// A D-Bus daemon of the test's own, made the session and system bus of the process, so a
/// stand-in service can answer where the desktop's would. Unusable without dbus-daemon.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }

    /// A connection of its own for a stand-in service that owns `serviceName`, with `object`
    /// at `path`; false when the name cannot be had.
    bool serve(const QString& serviceName, const QString& path, QObject* object) const
    {
        QDBusConnection connection = QDBusConnection::connectToBus(m_address, serviceName);
        return connection.registerService(serviceName)
            && connection.registerObject(path, object, QDBusConnection::ExportAllSlots);
    }

    /// The stand-in's connection, to send its signals.
    QDBusConnection connectionOf(const QString& serviceName) const
    {
        return QDBusConnection::connectToBus(m_address, serviceName);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace vellora::testing

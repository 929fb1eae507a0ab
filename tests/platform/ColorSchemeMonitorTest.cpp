/*
 * Checks a ColorSchemeMonitor against a fake settings portal on a dbus-daemon that the test starts
 * for itself. initTestCase launches the daemon, puts its address in the environment and exports
 * the portal, all before a monitor exists. The test then waits for the scheme first read through
 * Read, and for the change announced by a SettingChanged signal.
 */
#include "platform/ColorSchemeMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

namespace vellora {

/// Stands in for the desktop's settings portal on a private session bus.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Served as a D-Bus unsigned integer; the test expects 1 to be reported as dark and 2 as
    // light.
    unsigned colorScheme = 1;

public slots:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != "org.freedesktop.appearance" || key != "color-scheme")
            return QDBusVariant(QVariant());
        // As the portal does: the value wrapped twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

class ColorSchemeMonitorTest : public QObject {
    Q_OBJECT

    QProcess m_bus;
    FakeSettingsPortal m_portal;
    QString m_address;

private slots:
    void initTestCase()
    {
        m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        // The daemon prints its address on standard output, so the first line read is the address,
        // less its line end.
        QVERIFY(m_bus.waitForReadyRead(5000));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // Qt opens its shared session bus connection once, on first use, so the address must be in
        // place before that.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        QDBusConnection portal = QDBusConnection::connectToBus(m_address, "fake-portal");
        QVERIFY(portal.registerService("org.freedesktop.portal.Desktop"));
        QVERIFY(portal.registerObject("/org/freedesktop/portal/desktop", &m_portal, QDBusConnection::ExportAllSlots));
    }

    void followsTheDesktopsPreference()
    {
        ColorSchemeMonitor monitor;
        // The portal lives in this same thread, so its answer needs a running event loop, which
        // QTRY_COMPARE provides while it retries.
        QTRY_COMPARE(monitor.scheme(), ColorSchemeMonitor::Scheme::dark);

        QDBusMessage changed = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
        // The signal wraps the value once, unlike the reply of Read, which wraps it twice.
        changed << QString("org.freedesktop.appearance") << QString("color-scheme")
                << QVariant::fromValue(QDBusVariant(2U));
        // Qt keeps connections by name, so this is the one opened in initTestCase and the signal
        // comes from the owner of the portal's service name.
        QVERIFY(QDBusConnection::connectToBus(m_address, "fake-portal").send(changed));
        QTRY_COMPARE(monitor.scheme(), ColorSchemeMonitor::Scheme::light);
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::ColorSchemeMonitorTest)
#include "ColorSchemeMonitorTest.moc"

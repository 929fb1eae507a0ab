/*
 * Checks that a ColorSchemeMonitor takes the scheme from the settings portal at first and follows
 * it afterwards. A fake portal is served on a PrivateBus before the monitor is made; the test
 * changes the preference by sending the signal itself, without touching the value that Read
 * returns.
 */
#include "platform/desktop/ColorSchemeMonitor.h"

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

namespace vellora {

/// Stands in for the desktop's settings portal on a private session bus.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Unsigned, so that it travels as the D-Bus type "u"; 1 is expected to show as dark.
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

    testing::PrivateBus m_bus;
    // Declared after the bus and so destroyed before it.
    FakeSettingsPortal m_portal;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions as well, so none of them runs without a
        // bus.
        if (!m_bus.isRunning())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", &m_portal));
    }

    void followsTheDesktopsPreference()
    {
        ColorSchemeMonitor monitor;
        // Retries while running the event loop, which the portal in this thread needs to answer.
        QTRY_COMPARE(monitor.scheme(), ColorSchemeMonitor::Scheme::dark);

        QDBusMessage changed = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
        changed << QString("org.freedesktop.appearance") << QString("color-scheme")
                << QVariant::fromValue(QDBusVariant(2U));
        // Sent over the connection belonging to the portal's service name, so that the signal has
        // the sender a listener would expect.
        QVERIFY(m_bus.connectionOf("org.freedesktop.portal.Desktop").send(changed));
        QTRY_COMPARE(monitor.scheme(), ColorSchemeMonitor::Scheme::light);
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::ColorSchemeMonitorTest)
#include "ColorSchemeMonitorTest.moc"

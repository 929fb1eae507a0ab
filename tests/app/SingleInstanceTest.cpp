/*
 * Checks that one process holds the application's name on a private D-Bus and that a later launch
 * hands over to it and ends. The first instance lives in the test itself, while the second is the
 * built program in a child process. The other tests cover the release of the name and the object
 * path made from it.
 */
#include "platform/desktop/SingleInstance.h"

#include "PrivateBus.h"
#include "TemporaryFolder.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace vellora {

using namespace testing;

/// A second launch opened a second window on top of the first.
class SingleInstanceTest : public QObject {
    Q_OBJECT

    PrivateBus m_bus;

private slots:
    void initTestCase()
    {
        if (!m_bus.isRunning())
            QSKIP("dbus-daemon is not installed");
    }

    void aSecondLaunchRaisesTheFirstWindowAndEnds()
    {
        SingleInstance first(QStringLiteral("app.vellora.sync"));
        QCOMPARE(first.role(), SingleInstance::Role::first);
        // The spy is attached before the second program starts, so that its signal cannot come too
        // early to be seen.
        QSignalSpy raised(&first, &SingleInstance::activated);

        TemporaryFolder home;
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home.path() / ".config").string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(environment);
        // The child keeps the test's environment except for its home, its settings folder and the
        // platform plugin, which needs no display.
        second.start(QStringLiteral(VELLORA_SYNC_PROGRAM), {});
        QVERIFY(second.waitForStarted());
        QVERIFY(raised.wait(30000));
        // A launch that opened a window of its own would still be running.
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    void theNameIsFreeOnceTheFirstEnds()
    {
        {
            SingleInstance first(QStringLiteral("app.vellora.other"));
            QCOMPARE(first.role(), SingleInstance::Role::first);
        }
        // The block above has destroyed the first instance by now; a name still held would give
        // this one another role.
        SingleInstance next(QStringLiteral("app.vellora.other"));
        QCOMPARE(next.role(), SingleInstance::Role::first);
    }

    void theObjectPathFollowsTheSpecification()
    {
        // Dots become slashes. A D-Bus path element allows letters, digits and underscores, so the
        // hyphen of my-app becomes an underscore.
        QCOMPARE(SingleInstance::objectPathOf("app.vellora.sync"), QString("/app/vellora/sync"));
        QCOMPARE(SingleInstance::objectPathOf("org.example.my-app"), QString("/org/example/my_app"));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::SingleInstanceTest)
#include "SingleInstanceTest.moc"

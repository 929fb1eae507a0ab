#include "BuiltCommand.h"
#include "ModelFixture.h"
#include "Mounts.h"

#include <QProcess>
#include <QTest>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// What "schedule on-connect" runs, the real command on real loop-mounted ext4 drives: it
/// synchronizes when the destination's own drive is plugged in, once per interval, and never
/// onto another drive mounted at the same place.
class OnConnectTest : public QObject {
    Q_OBJECT

    TemporaryFolder m_folder;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = commandEnvironment(m_folder.path() / "settings");
        // No desktop to tell: notices are dropped without a session bus.
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        return environment;
    }

    int runCommand(const QStringList& arguments) const { return runBuiltCommand(environment(), arguments); }

private slots:
    void init()
    {
        if (const std::string why = whyMountsAreUnavailable(); !why.empty())
            QSKIP(why.c_str());
    }

    void synchronizesWhenItsOwnDriveIsConnected()
    {
        const std::string source = makeLibrary(m_folder.path() / "Music");
        const fs::path drive = m_folder.makeFolder("media/Backup");
        const fs::path ownImage = m_folder.path() / "backup.img";
        std::optional<ScopedMount> mount = ScopedMount::loopExt4(ownImage, drive);
        QCOMPARE(runCommand({"source", QString::fromStdString(source)}), 0);
        QCOMPARE(runCommand({"destination", QString::fromStdString(drive.string())}), 0);
        mount.reset();

        QProcess watch;
        watch.setProcessEnvironment(environment());
        watch.setProcessChannelMode(QProcess::MergedChannels);
        watch.start(QString::fromStdString(builtCommand().string()), {"watch", "--at-most", "daily"});
        QString output;
        const auto saw = [&](const QString& text, int milliseconds) {
            return QTest::qWaitFor(
                [&] {
                    output += QString::fromUtf8(watch.readAll());
                    return output.contains(text);
                },
                milliseconds);
        };
        QVERIFY2(saw("Waiting for the drive of", 20000), qPrintable(output));

        // Another drive at the same place is not the destination's: nothing is written to it.
        mount.emplace(ScopedMount::tmpfs(drive));
        QVERIFY2(saw(QString::fromStdString("The drive at " + drive.string()
                         + " is not the destination's drive Backup; nothing is written to it."),
                     20000),
            qPrintable(output));
        QVERIFY2(!output.contains("Synchronizing") && !fs::exists(drive / "library.json"), qPrintable(output));
        mount.reset();

        mount.emplace(ScopedMount::loop(ownImage, drive));
        QVERIFY2(saw("New index published: Done", 60000), qPrintable(output));
        QVERIFY(fs::exists(drive / "library.json"));
        QVERIFY(fs::exists(drive / "Artist"));

        // Plugged in again the same day: once per interval is enough.
        mount.reset();
        QVERIFY2(saw(QString::fromStdString("The drive of " + drive.string() + "/ was disconnected."), 20000),
            qPrintable(output));
        mount.emplace(ScopedMount::loop(ownImage, drive));
        QVERIFY2(saw("it was synchronized less than a day ago", 20000), qPrintable(output));
        QCOMPARE(output.count("New index published: Done"), 1);

        watch.terminate();
        QVERIFY(watch.waitForFinished(10000));
        mount.reset();
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::OnConnectTest)
#include "OnConnectTest.moc"

#include "BuiltCommand.h"
#include "ModelFixture.h"
#include "PrivateBus.h"
#include "app/ContentView.h"
#include "config/RunLocks.h"

#include <QDBusConnection>
#include <QTest>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// Stands in for the desktop's notification service on a private bus and keeps what it is told.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString application;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    std::vector<Notice> received;

public slots:
    uint Notify(const QString& application, uint, const QString& icon, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap& hints, int)
    {
        received.push_back({application, icon, summary, body, hints});
        return static_cast<uint>(received.size());
    }
};

/// A run that ends while the user looks elsewhere is told on the desktop, by the window and by
/// the command a schedule runs; with the window in front, nothing is.
class NotificationTest : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    FakeNotifications m_service;

    /// Runs the command with settings of its own, as a schedule would.
    static int runCommand(const fs::path& settings, const QStringList& arguments)
    {
        return runBuiltCommand(commandEnvironment(settings), arguments);
    }

private slots:
    void initTestCase()
    {
        if (!m_bus.isRunning())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.serve("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &m_service));
    }

    void init() { m_service.received.clear(); }

    void theWindowTellsOnlyWhenItIsNotInFront()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        ContentView view(std::make_unique<SyncViewModel>(servicesIn(folder, keepAwake)));
        SyncViewModel& model = view.model();
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), folder.makeFolder("Mirror")));

        view.show();
        model.startCheck();
        // The user turns to another window while the check runs.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(waitUntilIdle(model));
        QVERIFY(QTest::qWaitFor([&] { return !m_service.received.empty(); }, 5000));
        const FakeNotifications::Notice& notice = m_service.received.front();
        QCOMPARE(notice.application, QString("Vellora Sync"));
        QCOMPARE(notice.icon, QString("vellora-sync"));
        QCOMPARE(notice.summary, QString("Check of Mirror completed"));
        QVERIFY2(notice.body.startsWith("5 new \u00B7 0 modified \u00B7 0 to delete \u00B7 "), qPrintable(notice.body));
        QCOMPARE(notice.hints.value("desktop-entry").toString(), QString("app.vellora.sync"));
        QCOMPARE(notice.hints.value("urgency").value<uchar>(), uchar{1});

        // Watching the window, or the sheet of its progress, the user needs no notice.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        m_service.received.clear();
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        // A notice of that check would come before the next one's, over the same connection.
        writeFile(folder.path() / "Music/Artist/cover.jpg", "a picture");
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(QTest::qWaitFor([&] { return !m_service.received.empty(); }, 5000));
        QCOMPARE(m_service.received.size(), std::size_t{1});
        QVERIFY2(
            m_service.received.front().body.startsWith("6 new \u00B7 "), qPrintable(m_service.received.front().body));
    }

    void theCommandTellsHowAScheduledRunEnded()
    {
        TemporaryFolder folder;
        const fs::path settings = folder.path() / "settings";
        const std::string source = makeLibrary(folder.path() / "Music");
        const fs::path mirror = folder.makeFolder("Mirror");
        QCOMPARE(runCommand(settings, {"source", QString::fromStdString(source)}), 0);
        QCOMPARE(runCommand(settings, {"destination", QString::fromStdString(mirror.string())}), 0);

        QCOMPARE(runCommand(settings, {"sync", "--yes", "--notify"}), 0);
        QCOMPARE(m_service.received.size(), std::size_t{1});
        QCOMPARE(m_service.received[0].summary, QString("Synchronization to Mirror completed"));
        QCOMPARE(m_service.received[0].body, QString("5 files completed and verified"));

        // Another run writes the source's index: this one never started, and is never told
        // as the check it ran first.
        {
            SyncConfiguration writing;
            writing.sourcePath = source;
            const auto held = RunLocks::claim(settings / "vellora-sync", writing, RunLocks::Claim::source);
            QVERIFY(std::holds_alternative<RunLocks>(held));
            QCOMPARE(runCommand(settings, {"sync", "--yes", "--notify"}), 1);
        }
        QCOMPARE(m_service.received.size(), std::size_t{2});
        QCOMPARE(m_service.received[1].summary, QString("Synchronization to Mirror not started"));
        QCOMPARE(
            m_service.received[1].body, QString("The library index of this source is being written by another run."));
        QCOMPARE(m_service.received[1].hints.value("urgency").value<uchar>(), uchar{2});

        // The source's drive is gone: the guard refuses, and says so where the user will see it.
        fs::remove_all(source);
        QCOMPARE(runCommand(settings, {"sync", "--yes", "--notify"}), 1);
        QCOMPARE(m_service.received.size(), std::size_t{3});
        QCOMPARE(m_service.received[2].summary, QString("Synchronization to Mirror not started"));
        QVERIFY2(m_service.received[2].body.startsWith("The source folder is not available: "),
            qPrintable(m_service.received[2].body));
        QCOMPARE(m_service.received[2].hints.value("urgency").value<uchar>(), uchar{2});
    }

    // One damaged track: the run completes with what it could, names the file everywhere the
    // user looks and exits 3; the index on its own still fails on it.
    void aDamagedFileIsNamedAndNeverToldAsVerified()
    {
        TemporaryFolder folder;
        const fs::path settings = folder.path() / "settings";
        const std::string source = makeLibrary(folder.path() / "Music");
        const fs::path track = fs::path(source) / "Artist/Album B/01 Only.flac";
        writeFile(track, readFile(track).substr(0, 100));
        const fs::path mirror = folder.makeFolder("Mirror");
        QCOMPARE(runCommand(settings, {"source", QString::fromStdString(source)}), 0);
        QCOMPARE(runCommand(settings, {"destination", QString::fromStdString(mirror.string())}), 0);

        QString output;
        QCOMPARE(runBuiltCommand(commandEnvironment(settings), {"sync", "--yes", "--notify"}, &output), 3);
        const QString named = "Artist/Album B/01 Only.flac could not be read and was copied as it is.";
        QVERIFY2(
            output.endsWith("Synchronization completed with 1 unreadable file: " + named + "\n"), qPrintable(output));
        QVERIFY2(output.contains("Unreadable files: " + named + "\n"), qPrintable(output));
        QVERIFY2(output.contains("Could not read Artist/Album B/01 Only.flac: "), qPrintable(output));
        QCOMPARE(m_service.received.size(), std::size_t{1});
        QCOMPARE(m_service.received[0].summary, QString("Synchronization to Mirror completed with 1 unreadable file"));
        QCOMPARE(m_service.received[0].body, named);
        QCOMPARE(m_service.received[0].hints.value("urgency").value<uchar>(), uchar{2});
        QCOMPARE(readFile(mirror / "Artist/Album B/01 Only.flac"), readFile(track));

        QCOMPARE(runBuiltCommand(commandEnvironment(settings), {"index"}, &output), 1);
        QVERIFY2(output.contains("Could not read Artist/Album B/01 Only.flac: "), qPrintable(output));
    }
};

} // namespace vellora

QTEST_MAIN(vellora::NotificationTest)
#include "NotificationTest.moc"

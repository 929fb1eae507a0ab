#include "BuiltCommand.h"
#include "ExitStatus.h"
#include "ModelFixture.h"
#include "config/SyncConfigurationStore.h"
#include "platform/files/FileLock.h"
#include "platform/processes/ChildProcess.h"

#include <QTest>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

namespace {

/// The command installed beside an rsync whose mirror waits, with the library and a mirror
/// folder: a synchronization that stays running until it is stopped.
struct SlowInstallation {
    TemporaryFolder folder;
    fs::path program = installBuiltCommand(folder.path());
    fs::path mirror = folder.makeFolder("Mirror");
    std::string source = makeLibrary(folder.path() / "Music");

    SlowInstallation() { fs::rename(makeSlowRsync(folder.path(), "mirror"), folder.path() / "rsync"); }

    /// The command with the settings folder `settings`.
    ChildProcess run(const std::string& settings, const std::vector<std::string>& arguments) const
    {
        ChildProcess::Options options;
        options.environment
            = {{"HOME", folder.path().string()}, {"XDG_CONFIG_HOME", (folder.path() / settings).string()}};
        return ChildProcess::start(program.string(), arguments, options);
    }

    /// Whether `settings` chose the library and the mirror.
    bool choose(const std::string& settings) const
    {
        for (const auto& [command, chosen] : {std::pair{"source", source}, std::pair{"destination", mirror.string()}}) {
            ChildProcess choice = run(settings, {command, chosen});
            choice.readOutputToEnd();
            if (choice.reap() != int(cli::completed))
                return false;
        }
        return true;
    }

    /// Whether a synchronization reached the mirror that waits.
    bool mirrorWaits() const
    {
        return QTest::qWaitFor([&] { return fs::exists(folder.path() / "slow.pid"); }, 60000);
    }
};

/// Whether `process` has ended (not yet reaped) or waits for a file lock, as /proc/locks lists
/// its waiters ("->").
bool hasEndedOrWaitsForALock(pid_t process)
{
    if (testing::processState(process).value_or('Z') == 'Z')
        return true;
    std::istringstream locks(readFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, arrow, kind, advisory, mode;
        pid_t holder = 0;
        fields >> number >> arrow >> kind >> advisory >> mode >> holder;
        if (arrow == "->" && holder == process)
            return true;
    }
    return false;
}

} // namespace

/// Real commands at the same time on the same settings, as a script or a timer runs them beside
/// the window.
class ConcurrentCommandsTest : public QObject {
    Q_OBJECT

    TemporaryFolder m_folder;
    fs::path m_program = builtCommand();

    ChildProcess start(const std::vector<std::string>& arguments) const
    {
        ChildProcess::Options options;
        options.environment
            = {{"HOME", m_folder.path().string()}, {"XDG_CONFIG_HOME", (m_folder.path() / "config").string()}};
        return ChildProcess::start(m_program.string(), arguments, options);
    }

private slots:
    // One update in about ten was lost when each command wrote what it had read before the other.
    void changesMadeAtOnceAreAllKept()
    {
        for (int round = 0; round < 20; ++round) {
            const fs::path source = m_folder.makeFolder("Music " + std::to_string(round));
            const fs::path destination = m_folder.makeFolder("Mirror " + std::to_string(round));
            ChildProcess first = start({"source", source.string()});
            ChildProcess second = start({"destination", destination.string()});
            first.readOutputToEnd();
            second.readOutputToEnd();
            QCOMPARE(first.reap(), int(cli::completed));
            QCOMPARE(second.reap(), int(cli::completed));
            const auto saved
                = nlohmann::json::parse(readFile(m_folder.path() / "config/vellora-sync/VelloraSync.Configuration"));
            QCOMPARE(saved["sourcePath"].get<std::string>(), source.string() + "/");
            QCOMPARE(saved["destination"]["path"].get<std::string>(), destination.string() + "/");
        }
    }

    // Each change reads the settings again under their lock. Here the test is the other writer,
    // paused between its read and its write: the command waits for it, and neither change is lost.
    // Without the lock the command writes in between, and the test's write drops its change.
    void aChangeWaitsForAWriterBetweenItsReadAndItsWrite()
    {
        const fs::path settings = m_folder.path() / "config/vellora-sync";
        const fs::path source = m_folder.makeFolder("Music paused");
        const fs::path destination = m_folder.makeFolder("Mirror paused");
        ChildProcess first = start({"source", m_folder.makeFolder("Music before").string()});
        first.readOutputToEnd();
        QCOMPARE(first.reap(), int(cli::completed));

        const SyncConfigurationStore store{SettingsStore(settings)};
        auto lock = std::optional(FileLock::acquire(settings / ".lock"));
        SyncConfiguration read = store.load();
        ChildProcess command = start({"source", source.string()});
        QVERIFY(QTest::qWaitFor([&] { return hasEndedOrWaitsForALock(command.pid()); }, 30000));
        read.destination.path = destination.string() + "/";
        QVERIFY(store.save(read).saved);
        lock.reset();

        command.readOutputToEnd();
        QCOMPARE(command.reap(), int(cli::completed));
        const auto saved = nlohmann::json::parse(readFile(settings / "VelloraSync.Configuration"));
        QCOMPARE(saved["sourcePath"].get<std::string>(), source.string() + "/");
        QCOMPARE(saved["destination"]["path"].get<std::string>(), destination.string() + "/");
    }

    // Both ran, and one ended in raw rsync errors ("file has vanished").
    void aSecondRunOntoTheSameDestinationIsRefusedAtOnce()
    {
        const SlowInstallation installation;
        QVERIFY(installation.choose("config"));
        ChildProcess first = installation.run("config", {"sync", "--yes"});
        QVERIFY(installation.mirrorWaits());

        for (const auto& [arguments, refusal] :
            {std::pair{std::vector<std::string>{"sync", "--yes"},
                 "Another check or synchronization of this destination is running."},
                std::pair{std::vector<std::string>{"check"},
                    "Another check or synchronization of this destination is running."},
                std::pair{std::vector<std::string>{"index"},
                    "The library index of this source is being written by another run."}}) {
            ChildProcess second = installation.run("config", arguments);
            const std::string output = second.readOutputToEnd();
            QCOMPARE(second.reap(), int(cli::failed));
            QVERIFY2(output.ends_with(std::string(refusal) + "\n"), output.c_str());
        }
        ::kill(first.pid(), SIGINT);
        first.readOutputToEnd();
        QCOMPARE(first.reap(), int(cli::stoppedOrUsage));
    }

    // Each settings folder held its own lock: another user, or sudo, ran onto the same drive
    // beside the first run. A run that died holds nothing.
    void aRunWithOtherSettingsOntoTheSameDestinationIsRefused()
    {
        const SlowInstallation installation;
        QVERIFY(installation.choose("alice"));
        QVERIFY(installation.choose("root"));
        ChildProcess first = installation.run("alice", {"sync", "--yes"});
        QVERIFY(installation.mirrorWaits());

        ChildProcess second = installation.run("root", {"sync", "--yes"});
        const std::string output = second.readOutputToEnd();
        QCOMPARE(second.reap(), int(cli::failed));
        QVERIFY2(
            output.ends_with("Another check or synchronization of this destination is running.\n"), output.c_str());
        QVERIFY(fs::is_empty(installation.mirror));

        ::kill(first.pid(), SIGKILL);
        first.readOutputToEnd();
        first.reap();
        ChildProcess afterDeath = installation.run("root", {"check"});
        const std::string checked = afterDeath.readOutputToEnd();
        QVERIFY2(checked.find("Another check or synchronization") == std::string::npos, checked.c_str());
        afterDeath.reap();
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::ConcurrentCommandsTest)
#include "ConcurrentCommandsTest.moc"

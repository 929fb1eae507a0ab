#include "BuiltCommand.h"
#include "ExitStatus.h"
#include "ModelFixture.h"
#include "platform/processes/ChildProcess.h"

#include <QTest>
#include <csignal>
#include <sstream>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

namespace {

/// The living members of a process group, read from /proc (zombies are gone already).
std::vector<pid_t> livingMembersOf(pid_t group)
{
    std::vector<pid_t> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends while it is read is not a member any more.
        std::string status;
        try {
            status = readFile(entry.path() / "stat");
        } catch (const std::ios_base::failure&) {
            continue;
        }
        const auto close = status.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(status.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        pid_t processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (processGroup == group && state != 'Z')
            members.push_back(std::stoi(name));
    }
    return members;
}

} // namespace

/// The real command, killed the ways the field kills it while rsync copies: its rsync and
/// everything that rsync started end with it, at once.
class ChildLifetimeTest : public QObject {
    Q_OBJECT

    /// The command in a folder of its own, whose packaged rsync is a stand-in that, in the real
    /// mirror, starts a long sleep beside itself, writes its process group to "mirror.pid" and
    /// waits (`waits`: "wait" for the sleep once).
    struct Installation {
        TemporaryFolder folder;
        fs::path program = installBuiltCommand(folder.path());
        fs::path pidFile = folder.path() / "mirror.pid";

        explicit Installation(const std::string& duringMirror = "", const std::string& waits = "wait")
        {
            const auto rsync = makeStandInRsync(folder.path(),
                "case \" $* \" in *' --no-inc-recursive '*) " + duringMirror + " sleep 3600 & echo $$ > '"
                    + pidFile.string() + "'; " + waits + " ;; esac");
            fs::rename(rsync, folder.path() / "rsync");
            makeLibrary(folder.path() / "Music");
            for (const auto& [command, path] :
                {std::pair{"source", folder.path() / "Music"}, std::pair{"destination", folder.makeFolder("Mirror")}}) {
                auto child = start({command, path.string()});
                child.readOutputToEnd();
                QCOMPARE(child.reap(), int(cli::completed));
            }
        }

        ChildProcess start(const std::vector<std::string>& arguments) const
        {
            return ChildProcess::start(program.string(), arguments, options());
        }

        /// As start, where close_range(2) fails, as on Linux before 5.9 or in a sandbox.
        ChildProcess startWithoutCloseRange(std::vector<std::string> arguments) const
        {
            arguments.insert(arguments.begin(), program.string());
            return ChildProcess::start(VELLORA_WITHOUT_CLOSE_RANGE, arguments, options());
        }

        ChildProcess::Options options() const
        {
            ChildProcess::Options options;
            options.environment
                = {{"HOME", folder.path().string()}, {"XDG_CONFIG_HOME", (folder.path() / "settings").string()}};
            return options;
        }

        /// The stand-in's process group once the mirror runs.
        pid_t mirrorGroup() const
        {
            if (!QTest::qWaitFor([&] { return !readFile(pidFile).empty(); }, 60000))
                return 0;
            return std::stoi(readFile(pidFile));
        }
    };

private slots:
    void theMirrorEndsWithTheCommand_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("closeRangeFails");
        QTest::newRow("SIGKILL") << SIGKILL << 128 + SIGKILL << false;
        QTest::newRow("SIGKILL, without close_range") << SIGKILL << 128 + SIGKILL << true;
        QTest::newRow("SIGHUP, the terminal closed") << SIGHUP << int(cli::stoppedOrUsage) << false;
        QTest::newRow("SIGTERM") << SIGTERM << int(cli::stoppedOrUsage) << false;
    }

    void theMirrorEndsWithTheCommand()
    {
        QFETCH(int, signal);
        QFETCH(int, status);
        QFETCH(bool, closeRangeFails);
        Installation installation;
        ChildProcess sync = closeRangeFails ? installation.startWithoutCloseRange({"sync", "--yes"})
                                            : installation.start({"sync", "--yes"});
        const pid_t group = installation.mirrorGroup();
        QVERIFY(group > 0);
        QCOMPARE(livingMembersOf(group).size(), std::size_t(2));

        ::kill(sync.pid(), signal);
        QVERIFY(QTest::qWaitFor([&] { return livingMembersOf(group).empty(); }, 1000));
        const std::string output = sync.readOutputToEnd();
        QCOMPARE(sync.reap(), status);
        if (status == int(cli::stoppedOrUsage))
            QVERIFY2(output.find("Synchronization was stopped by the user.\n") != std::string::npos, output.c_str());
    }

    // The watchdog keeps nothing of the command's, close_range or not: $(vellora-sync-cli status)
    // returns as the command ends.
    void theOutputEndsWithTheCommandWithoutCloseRange()
    {
        Installation installation;
        ChildProcess status = installation.startWithoutCloseRange({"status"});
        const auto output = status.readOutputToEnd(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        QVERIFY2(output.has_value(), "something still holds the command's output open");
        QVERIFY2(output->starts_with("Source: "), output->c_str());
        QCOMPARE(status.reap(), int(cli::completed));
    }

    // An rsync that does not stop when asked: the second request ends the command at once, and
    // its children with it.
    void aSecondInterruptEndsTheCommandAtOnce()
    {
        const TemporaryFolder notes;
        const fs::path terminated = notes.path() / "terminated";
        // It notes each request to terminate, and goes on.
        Installation installation("trap \"echo >> '" + terminated.string() + "'\" TERM;", "while :; do wait; done");
        ChildProcess sync = installation.start({"sync", "--yes"});
        const pid_t group = installation.mirrorGroup();
        QVERIFY(group > 0);
        ::kill(sync.pid(), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(terminated); }, 30000));
        QVERIFY(!livingMembersOf(group).empty());
        ::kill(sync.pid(), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return livingMembersOf(group).empty(); }, 1000));
        sync.readOutputToEnd();
        QCOMPARE(sync.reap(), int(cli::stoppedOrUsage));
    }

    // `sync --yes | grep -m 1 …`: the closed pipe stops the run as Ctrl-C does, at the next line
    // the mirror reports. The reader leaves only once the mirror runs, so the mirror's whole group
    // must end with the command. (A mirror that never reported would leave the command nothing
    // to write, and so nothing to learn the pipe closed from.)
    void aClosedOutputPipeStopsTheRun()
    {
        Installation installation(
            "echo $$ > \"$(dirname \"$0\")/mirror.pid\"; (while :; do echo '>f.st...... |Artist/mirroring.txt|1'; "
            "sleep 0.2; done) &");
        const fs::path statusFile = installation.folder.path() / "status";
        ChildProcess pipeline = ChildProcess::start("/bin/bash",
            {"-c",
                "'" + installation.program.string()
                    + "' sync --yes | grep -m 1 mirroring.txt; echo ${PIPESTATUS[0]} > '" + statusFile.string() + "'"},
            installation.options());
        const std::string output = pipeline.readOutputToEnd();
        QCOMPARE(pipeline.reap(), 0);
        QVERIFY2(output.find("Artist/mirroring.txt") != std::string::npos, output.c_str());
        QCOMPARE(readFile(statusFile), std::to_string(cli::stoppedOrUsage) + "\n");
        const pid_t group = std::stoi(readFile(installation.pidFile));
        QVERIFY(QTest::qWaitFor([&] { return livingMembersOf(group).empty(); }, 1000));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::ChildLifetimeTest)
#include "ChildLifetimeTest.moc"

#include "BuiltCommand.h"
#include "ExitStatus.h"
#include "ModelFixture.h"
#include "platform/ChildProcess.h"

#include <QTest>
#include <csignal>
#include <nlohmann/json.hpp>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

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

    // Both ran, and one ended in raw rsync errors ("file has vanished").
    void aSecondRunOntoTheSameDestinationIsRefusedAtOnce()
    {
        TemporaryFolder installation;
        const fs::path program = installation.path() / "vellora-sync-cli";
        fs::copy_file(m_program, program);
        fs::rename(makeSlowRsync(installation.path(), "mirror"), installation.path() / "rsync");
        const auto run = [&](const std::vector<std::string>& arguments) {
            ChildProcess::Options options;
            options.environment = {
                {"HOME", installation.path().string()}, {"XDG_CONFIG_HOME", (installation.path() / "config").string()}};
            return ChildProcess::start(program.string(), arguments, options);
        };
        for (const auto& [command, folder] : {std::pair{"source", fs::path(makeLibrary(installation.path() / "Music"))},
                 std::pair{"destination", installation.makeFolder("Mirror")}}) {
            ChildProcess choice = run({command, folder.string()});
            choice.readOutputToEnd();
            QCOMPARE(choice.reap(), int(cli::completed));
        }
        ChildProcess first = run({"sync", "--yes"});
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(installation.path() / "slow.pid"); }, 60000));

        for (const auto& [arguments, refusal] :
            {std::pair{
                 std::vector<std::string>{"sync", "--yes"}, "Another synchronization to this destination is running."},
                std::pair{std::vector<std::string>{"check"}, "Another synchronization to this destination is running."},
                std::pair{std::vector<std::string>{"index"},
                    "The library index of this source is being written by another run."}}) {
            ChildProcess second = run(arguments);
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
        TemporaryFolder installation;
        const fs::path program = installation.path() / "vellora-sync-cli";
        fs::copy_file(m_program, program);
        fs::rename(makeSlowRsync(installation.path(), "mirror"), installation.path() / "rsync");
        const fs::path mirror = installation.makeFolder("Mirror");
        const std::string source = makeLibrary(installation.path() / "Music");
        const auto run = [&](const char* settings, const std::vector<std::string>& arguments) {
            ChildProcess::Options options;
            options.environment = {
                {"HOME", installation.path().string()}, {"XDG_CONFIG_HOME", (installation.path() / settings).string()}};
            return ChildProcess::start(program.string(), arguments, options);
        };
        for (const char* settings : {"alice", "root"})
            for (const auto& [command, folder] :
                {std::pair{"source", source}, std::pair{"destination", mirror.string()}}) {
                ChildProcess choice = run(settings, {command, folder});
                choice.readOutputToEnd();
                QCOMPARE(choice.reap(), int(cli::completed));
            }
        ChildProcess first = run("alice", {"sync", "--yes"});
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(installation.path() / "slow.pid"); }, 60000));

        ChildProcess second = run("root", {"sync", "--yes"});
        const std::string output = second.readOutputToEnd();
        QCOMPARE(second.reap(), int(cli::failed));
        QVERIFY2(output.ends_with("Another synchronization to this destination is running.\n"), output.c_str());
        QVERIFY(fs::is_empty(mirror));

        ::kill(first.pid(), SIGKILL);
        first.readOutputToEnd();
        first.reap();
        ChildProcess afterDeath = run("root", {"check"});
        const std::string checked = afterDeath.readOutputToEnd();
        QVERIFY2(checked.find("Another synchronization") == std::string::npos, checked.c_str());
        afterDeath.reap();
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::ConcurrentCommandsTest)
#include "ConcurrentCommandsTest.moc"

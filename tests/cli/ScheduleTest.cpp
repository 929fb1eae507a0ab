/*
 * Runs the schedule command in a temporary session and checks what it leaves behind: the unit
 * files on disk, the calls made to systemctl, and the printed text. Session builds the setting:
 * its constructor installs a program, puts a recorder in place of systemctl, and sets a source and
 * a destination. The tests then issue commands through run and compare the results. Recorded calls
 * pile up over a session, so a test that checks one command's calls clears the earlier ones first.
 */
#include "BuiltCommand.h"
#include "CommandSession.h"
#include "Profiles.h"
#include "platform/processes/ChildProcess.h"

#include <QTest>

namespace vellora {

using namespace testing;
using namespace cli;
namespace fs = std::filesystem;

/// "schedule" writes systemd user units that systemd itself accepts, and has the user's
/// systemd take them; a stand-in systemctl records what it is asked.
class ScheduleTest : public QObject {
    Q_OBJECT

    struct Session : CommandSession {
        // The temporary folder belongs to the base class, which is built first, so this
        // initializer can use it. Only the path is formed here; the folder itself is not created.
        fs::path units = folder.path() / "systemd/user";
        std::vector<std::vector<std::string>> calls;
        // The recorder reads this at each call, so a test can make systemctl fail partway through
        // a session by setting it to 1.
        int systemctlStatus = 0;

        Session()
        {
            // A program path with characters a unit file treats specially.
            const fs::path program = installBuiltCommand(folder.makeFolder("100% $HOME here"));
            // The same program is given as the one to run and as the installed one, so the two
            // differ only once a test changes a path. The lambda keeps this session's address, so
            // a Session must stay where it was built. The failure text is returned with status 0
            // as well.
            scheduling = SchedulingTools{program, program,
                [this](const std::vector<std::string>& arguments) {
                    calls.push_back(arguments);
                    return SchedulingTools::Outcome{systemctlStatus, "Failed to connect to bus: No medium found"};
                },
                SyncScheduleUnits(units)};
            run({"source", makeLibrary(folder.path() / "Music")});
            run({"destination", folder.makeFolder("Mirror").string()});
        }

        /// What systemd's own checker says of the units written; empty when it accepts them.
        std::string verification() const
        {
            // Without --man=no the checker would also look for the manual pages that the units
            // mention.
            std::vector<std::string> arguments{"verify", "--man=no"};
            for (const auto& entry : fs::directory_iterator(units))
                arguments.push_back(entry.path().string());
            ChildProcess verify = ChildProcess::start("/usr/bin/systemd-analyze", arguments);
            // The output is read to its end before the child is reaped; a child blocked on a full
            // pipe would otherwise never exit.
            const std::string output = verify.readOutputToEnd();
            // The suffix keeps the result from being empty when the checker fails without printing
            // anything. Output that comes with status 0 is dropped.
            return verify.reap() == 0 ? "" : output + " (exit status not 0)";
        }

        std::vector<std::string> unitFiles() const
        {
            std::vector<std::string> names;
            // A directory_iterator throws on a missing folder, and the tests of refused commands
            // expect an empty list.
            if (fs::exists(units))
                for (const auto& entry : fs::directory_iterator(units))
                    names.push_back(entry.path().filename().string());
            // Directory order is unspecified, so the names are sorted to compare equal to a fixed
            // list.
            std::ranges::sort(names);
            return names;
        }
    };

    using Calls = std::vector<std::vector<std::string>>;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions of the whole class, so verification can
        // count on the checker being there.
        if (!fs::exists("/usr/bin/systemd-analyze"))
            QSKIP("systemd-analyze is not installed");
    }

    void eachScheduleIsWrittenVerifiedAndTaken()
    {
        Session session;
        QCOMPARE(session.run({"schedule"}), int(completed));
        QCOMPARE(session.out.str(), std::string("Schedule: off\n"));

        QCOMPARE(session.run({"schedule", "daily"}), int(completed));
        QCOMPARE(session.unitFiles(), (std::vector<std::string>{"vellora-sync.service", "vellora-sync.timer"}));
        QCOMPARE(QString::fromStdString(session.verification()), QString());
        // With Persistent=true, a run missed while the machine was off is made up when the timer
        // next starts. The line feeds on both sides make the search match a whole line.
        QVERIFY(readFile(session.units / "vellora-sync.timer").find("\nPersistent=true\n") != std::string::npos);
        // The reload comes first so that systemd knows the new files before it is asked to enable
        // one. The timer alone is enabled, not the service it starts.
        QCOMPARE(session.calls, (Calls{{"daemon-reload"}, {"enable", "--now", "vellora-sync.timer"}}));
        QCOMPARE(session.run({"schedule"}), int(completed));
        QVERIFY(session.out.str().starts_with("Schedule: Runs daily\n"));

        session.calls.clear();
        QCOMPARE(session.run({"schedule", "weekly"}), int(completed));
        QVERIFY(readFile(session.units / "vellora-sync.timer").find("\nOnCalendar=weekly\n") != std::string::npos);
        // Going from daily to weekly rewrites units of the same names, so nothing is disabled in
        // between.
        QCOMPARE(session.calls, (Calls{{"daemon-reload"}, {"enable", "--now", "vellora-sync.timer"}}));

        session.calls.clear();
        QCOMPARE(session.run({"schedule", "on-connect", "hourly"}), int(completed));
        QCOMPARE(session.unitFiles(), (std::vector<std::string>{"vellora-sync-watch.service"}));
        QCOMPARE(QString::fromStdString(session.verification()), QString());
        // The old timer is disabled before the reload, while systemd still knows the unit. Only
        // then is the new set of files read and the watch service enabled.
        QCOMPARE(session.calls,
            (Calls{{"disable", "--now", "vellora-sync.timer"}, {"daemon-reload"},
                {"enable", "--now", "vellora-sync-watch.service"}}));
        QCOMPARE(session.run({"schedule"}), int(completed));
        QVERIFY(session.out.str().starts_with(
            "Schedule: Runs when the destination's drive is connected, at most once an hour\n"));

        session.calls.clear();
        QCOMPARE(session.run({"schedule", "off"}), int(completed));
        QCOMPARE(session.unitFiles(), std::vector<std::string>());
        QCOMPARE(session.calls, (Calls{{"disable", "--now", "vellora-sync-watch.service"}, {"daemon-reload"}}));
    }

    // Set from a build folder, the units name a program that may go: said when set, and when
    // shown once it is gone.
    void aProgramThatIsNotTheInstalledOneIsSaid()
    {
        Session session;
        // Only the installed path changes, so the two paths now differ while the program that the
        // units name still exists.
        session.scheduling.installedProgram = "/usr/libexec/vellora-sync/vellora-sync-cli";
        QCOMPARE(session.run({"schedule", "daily"}), int(completed));
        QCOMPARE(session.err.str(),
            "This schedule runs " + session.scheduling.program.string()
                + ", not the installed /usr/libexec/vellora-sync/vellora-sync-cli: it stops working if that program "
                  "is moved or deleted.\n");
        QCOMPARE(session.run({"schedule"}), int(completed));
        // A schedule whose program is still there is shown without the warning. The empty text
        // also shows that run starts err afresh, since the command before it wrote to it.
        QCOMPARE(session.err.str(), std::string());

        fs::remove(session.scheduling.program);
        // A missing program turns the status into a failure, yet the schedule itself is still
        // printed to out.
        QCOMPARE(session.run({"schedule"}), int(failed));
        QVERIFY(session.out.str().starts_with("Schedule: Runs daily\n"));
        QCOMPARE(session.err.str(),
            "The program this schedule runs is missing: " + session.scheduling.program.string()
                + ". Set the schedule again with the installed vellora-sync-cli.\n");

        // Written all the same where the user's systemd does not answer: said all the same.
        session.systemctlStatus = 1;
        QCOMPARE(session.run({"schedule", "weekly"}), int(failed));
        // Both messages have to share one error output: the warning about the program first, then
        // the refusal by systemd.
        QVERIFY2(session.err.str().starts_with("This schedule runs "), session.err.str().c_str());
        QVERIFY(session.err.str().find("but the user's systemd did not take it") != std::string::npos);
    }

    // Outside a desktop session there is no user systemd: the files stay, with what to run.
    void aSystemdThatDoesNotAnswerIsSaid()
    {
        Session session;
        session.systemctlStatus = 1;
        QCOMPARE(session.run({"schedule", "daily"}), int(failed));
        // The failure does not roll the files back, because the commands suggested below need them
        // in place.
        QCOMPARE(session.unitFiles(), (std::vector<std::string>{"vellora-sync.service", "vellora-sync.timer"}));
        QCOMPARE(session.err.str(),
            "The schedule is written to " + session.units.string()
                + ", but the user's systemd did not take it: Failed to connect to bus: No medium found\n"
                  "Once you are logged in to a desktop session, run: systemctl --user daemon-reload && systemctl "
                  "--user enable --now vellora-sync.timer\n");
    }

    // systemd refuses to run such a program, so no unit may name it.
    void aProgramPathSystemdRefusesWritesNothing()
    {
        Session session;
        // The single quote sits in the folder's name. The program is copied there, so the refusal
        // is about the path and not about a missing file.
        const fs::path quoted = session.folder.makeFolder("it's here") / "vellora-sync-cli";
        fs::copy_file(session.scheduling.program, quoted);
        session.scheduling.program = quoted;
        QCOMPARE(session.run({"schedule", "daily"}), int(failed));
        QVERIFY2(session.err.str().find("systemd does not run a program whose path holds a quote or a backslash")
                != std::string::npos,
            session.err.str().c_str());
        // No files and no calls mean that the path is checked before either step begins.
        QCOMPARE(session.unitFiles(), std::vector<std::string>());
        QVERIFY(session.calls.empty());
    }

    void whatCannotBeScheduledIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("status");
        // Wrong words end with the usage status. The last row is a well-formed command that the
        // remote destination rules out, so it ends with failed instead.
        QTest::newRow("unknown word") << QStringList{"schedule", "monthly"} << false << int(stoppedOrUsage);
        QTest::newRow("interval without on-connect")
            << QStringList{"schedule", "daily", "hourly"} << false << int(stoppedOrUsage);
        QTest::newRow("unknown interval")
            << QStringList{"schedule", "on-connect", "yearly"} << false << int(stoppedOrUsage);
        QTest::newRow("on-connect to a server") << QStringList{"schedule", "on-connect"} << true << int(failed);
    }

    void whatCannotBeScheduledIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, remote);
        QFETCH(int, status);
        Session session;
        if (remote) {
            // The profile must be in the settings before the destination command can select it by
            // the name NAS.
            RemoteDestinationStore(SettingsStore(session.folder.path() / "settings")).save({remoteProfile()});
            QCOMPARE(session.run({"destination", "--remote", "NAS"}), int(completed));
        }
        std::vector<std::string> command;
        for (const QString& argument : arguments)
            command.push_back(argument.toStdString());
        QCOMPARE(session.run(command), status);
        // A refusal has to leave no trace, whichever row is run: neither a unit file nor a call to
        // systemctl.
        QCOMPARE(session.unitFiles(), std::vector<std::string>());
        QVERIFY(session.calls.empty());
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::ScheduleTest)
#include "ScheduleTest.moc"

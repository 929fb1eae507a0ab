/*
 * Drives the command line from the first choice of folders to restoring files, and compares its
 * output, its exit status and the files left on disk. Most tests use a CommandSession, which
 * clears both streams and builds new commands for each call, so that what one call leaves for the
 * next lies in the session's folder. Tests of standard output, signals and incomplete
 * installations start the built executable instead. Within a test the calls build on each other:
 * folders are chosen first, then synchronized, then damaged or removed, so their order matters.
 */
#include "BuiltCommand.h"
#include "CommandSession.h"
#include "Profiles.h"
#include "TemporaryTrash.h"
#include "cli/CommandNames.h"
#include "cli/CommandTable.h"
#include "platform/processes/ChildProcess.h"
#include "platform/text/ByteCount.h"

#include <QTest>
#include <csignal>
#include <sstream>

namespace vellora {

using namespace testing;
using namespace cli;
namespace fs = std::filesystem;

/// The headless commands on a real folder pair: what they print and how they exit.
class CommandsTest : public QObject {
    Q_OBJECT

    using Session = CommandSession;

    // Relative to the library and to the mirror alike. It comes on top of the five files that
    // makeLibrary writes, hence the six files in the verification's report.
    static inline const std::string track = "Artist/Album A/03 Noise.flac";

    /// Adds a real FLAC track of noise to the library `source`, then chooses it and `mirror` and
    /// synchronizes them with the commands; whether each completed.
    static bool synchronizeWithNoise(Session& session, const fs::path& source, const fs::path& mirror)
    {
        // The track has to exist before the synchronization, which is what brings its copy to the
        // mirror. The calls after it are joined by &&, so the first one that does not complete
        // ends the sequence and gives false.
        makeNoiseFlac(source / track);
        return session.run({"source", source.string()}) == completed
            && session.run({"destination", mirror.string()}) == completed
            && session.run({"sync", "--yes"}) == completed;
    }

    /// The program copied into `folder`, started with its home and settings there.
    static ChildProcess startCopied(
        const TemporaryFolder& folder, const fs::path& program, const std::vector<std::string>& arguments)
    {
        // Everything the program saves goes to "settings" in the temporary folder. Successive
        // starts with the same folder therefore share their choices, and a test can tell from that
        // folder whether anything was written.
        ChildProcess::Options options;
        options.environment
            = {{"HOME", folder.path().string()}, {"XDG_CONFIG_HOME", (folder.path() / "settings").string()}};
        return ChildProcess::start(program.string(), arguments, options);
    }

    static std::vector<std::string> linesOf(const std::string& text)
    {
        // The newline at the end of a text adds no entry: "a\nb\n" gives two lines, so back() is
        // the last line printed. An empty text gives an empty list, on which front() and back()
        // must not be called.
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

private slots:
    void statusOfAFreshInstallation()
    {
        Session session;
        QCOMPARE(session.run({"status"}), int(completed));
        const auto lines = linesOf(session.out.str());
        QCOMPARE(lines.size(), std::size_t{3});
        QCOMPARE(lines[0], std::string("Source: none"));
        QCOMPARE(lines[1], std::string("Destination: Choose Destination"));
        // The version number itself is left open, so that another bundled rsync does not break the
        // test.
        QVERIFY(lines[2].starts_with("Local   rsync  version "));
    }

    void choosingFoldersSavesThem()
    {
        Session session;
        // A missing folder is a wrong argument and gets stoppedOrUsage. The check further down is
        // called correctly but lacks a destination, and gets failed.
        QCOMPARE(session.run({"source", (session.folder.path() / "missing").string()}), int(stoppedOrUsage));
        QVERIFY(session.err.str().starts_with("No such folder: "));
        const fs::path music = session.folder.makeFolder("Music");
        QCOMPARE(session.run({"source", music.string()}), int(completed));
        // The folder was given without a slash at its end and is shown with one, as is the
        // destination in the status below.
        QCOMPARE(session.out.str(), "Source: " + music.string() + "/\n");
        QCOMPARE(session.run({"check"}), int(failed));
        QCOMPARE(session.err.str(), std::string("Choose a destination first: vellora-sync-cli destination <folder>\n"));
        QCOMPARE(session.run({"destination", session.folder.makeFolder("Mirror").string()}), int(completed));
        QCOMPARE(session.run({"status"}), int(completed));
        QCOMPARE(linesOf(session.out.str())[1],
            "Destination: Local folder \u00B7 " + (session.folder.path() / "Mirror").string() + "/");
        // An option that sync does not know must be answered with the usage, although source and
        // destination are both set by now.
        QCOMPARE(session.run({"sync", "--now"}), int(stoppedOrUsage));
        QVERIFY(session.err.str().starts_with("Usage: vellora-sync-cli"));
    }

    void savedRemoteLocationsAreListedChosenAndRemoved()
    {
        Session session;
        // Three profiles are written straight to the store, before any command runs. The twin
        // differs from the backup in its id alone, so the list shows two equal lines for them, and
        // their name does not tell them apart.
        const DestinationProfile nas = remoteProfile();
        DestinationProfile backup = remoteProfile("bob", "other.local", "/backup/");
        backup.name = "Backup";
        DestinationProfile twin = backup;
        twin.id = Uuid::generate();
        RemoteDestinationStore(SettingsStore(session.folder.path() / "settings")).save({nas, backup, twin});

        // The choice made here is what puts the star before NAS in the list; the other lines get
        // two spaces in its place.
        QCOMPARE(session.run({"destination", "--remote", "NAS"}), int(completed));
        QCOMPARE(session.out.str(), std::string("Destination: NAS \u00B7 alice@nas.local:/srv/music/\n"));
        QCOMPARE(session.run({"remote", "list"}), int(completed));
        QCOMPARE(linesOf(session.out.str()),
            (std::vector<std::string>{"* NAS \u00B7 alice@nas.local:22 \u00B7 /srv/music/",
                "  Backup \u00B7 bob@other.local:22 \u00B7 /backup/",
                "  Backup \u00B7 bob@other.local:22 \u00B7 /backup/"}));
        session.run({"status"});
        QVERIFY(session.out.str().find("Saved remote locations:\n* NAS") != std::string::npos);

        // Two share a name: which one is meant cannot be told.
        QCOMPARE(session.run({"remote", "remove", "Backup", "--yes"}), int(failed));
        QCOMPARE(session.err.str(),
            std::string("Several saved remote locations are named Backup. See: vellora-sync-cli remote list\n"));
        // The refusal must leave the location saved. The same call with "y" shows it, since it
        // could not complete if NAS were gone already.
        session.answers = {"n"};
        QCOMPARE(session.run({"remote", "remove", "NAS"}), int(stoppedOrUsage));
        session.answers = {"y"};
        QCOMPARE(session.run({"remote", "remove", "NAS"}), int(completed));
        QCOMPARE(session.run({"remote", "list"}), int(completed));
        // Three locations less NAS leaves the two named Backup.
        QCOMPARE(linesOf(session.out.str()).size(), std::size_t{2});
        QCOMPARE(session.run({"destination", "--remote", "NAS"}), int(failed));
        // NAS was also the chosen destination. Removing it has to clear that choice, so the status
        // is back to the text of a fresh installation.
        QCOMPARE(session.run({"status"}), int(completed));
        QCOMPARE(linesOf(session.out.str())[1], std::string("Destination: Choose Destination"));
    }

    void helpAndVersionAnswerOnStandardOutput()
    {
        const fs::path program = builtCommand();
        for (const auto& [arguments, status, starts] :
            {std::tuple{std::vector<std::string>{"--help"}, 0, "Usage: vellora-sync-cli"},
                std::tuple{std::vector<std::string>{"help"}, 0, "Usage: vellora-sync-cli"},
                std::tuple{std::vector<std::string>{"--version"}, 0, "vellora-sync-cli 0."},
                std::tuple{std::vector<std::string>{"--wrong"}, int(stoppedOrUsage), ""}}) {
            // Standard error is dropped: what matters is what reaches standard output.
            std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>/dev/null", program.string()};
            // With sh -c the first word after the script becomes $0 and the others $@, so the
            // arguments reach the program unsplit and need no quoting. Because of exec the status
            // reaped below is the program's own.
            shell.insert(shell.end(), arguments.begin(), arguments.end());
            ChildProcess run = ChildProcess::start("/bin/sh", shell);
            // The output is read to its end before the child is reaped; a child blocked on a full
            // pipe would never exit.
            const std::string output = run.readOutputToEnd();
            QCOMPARE(run.reap(), status);
            // An empty expectation stands for no output at all. It needs its own case because
            // starts_with("") is true for every text.
            QVERIFY2(std::string_view(starts).empty() ? output.empty() : output.starts_with(starts), output.c_str());
        }
    }

    // The program judges a call by these names when its module is missing.
    void everyCommandIsNamedForTheProgram()
    {
        std::vector<std::string_view> table;
        for (const cli::Command& command : cli::commandTable())
            table.push_back(command.name);
        // The vectors are compared element by element, so the order and the number of the names
        // count too. A new command has to be entered at the same place in both lists.
        QCOMPARE(table, std::vector<std::string_view>(std::begin(cli::commandNames), std::end(cli::commandNames)));
    }

    // The summary follows the log, and once hid the message behind "New index published".
    void aFailedSynchronizationEndsWithItsMessage()
    {
        Session session;
        session.rsync = makeFailingRsync(session.folder.path(), " --no-inc-recursive ");
        QCOMPARE(session.run({"source", makeLibrary(session.folder.path() / "Music")}), int(completed));
        QCOMPARE(session.run({"destination", session.folder.makeFolder("Mirror").string()}), int(completed));
        QCOMPARE(session.run({"sync", "--yes"}), int(failed));
        const auto lines = linesOf(session.out.str());
        QVERIFY(lines.back().starts_with("rsync failed with exit code 23. "));
        // The message is the last line, so finding this one anywhere proves that the summary was
        // printed before it and not left out.
        QVERIFY(std::find(lines.begin(), lines.end(), "New index published: Not completed") != lines.end());
    }

    void checkThenSynchronize()
    {
        Session session;
        const std::string source = makeLibrary(session.folder.path() / "Music");
        QCOMPARE(session.run({"source", source}), int(completed));
        QCOMPARE(session.run({"destination", session.folder.makeFolder("Mirror").string()}), int(completed));

        QCOMPARE(session.run({"check"}), int(completed));
        auto lines = linesOf(session.out.str());
        QVERIFY(lines.front().starts_with("Local rsync"));
        // This is rsync's own itemized form: > for a transfer to the receiver, f for a file, and
        // plus signs because the file is new there.
        QVERIFY(LineReader(lines).next(equalTo(">f+++++++++|Artist/Album A/01 First.flac")));
        // The size is measured on the library just made, so the expected texts follow the fixture
        // when its files change.
        const std::int64_t libraryBytes = mirroredFilesOf(source).bytes;
        // The summary is the last seven lines of the output, whatever the length of the file list
        // before it.
        const std::vector<std::string> counts(lines.end() - 7, lines.end());
        QCOMPARE(counts,
            (std::vector<std::string>{"New files: 5", "Modified files: 0", "New folders: 4", "Files to delete: 0",
                "Folders to delete: 0", "System cleanup: 0", "To write: " + formatByteCount(libraryBytes)}));

        // Declining has to leave the mirror untouched, which the missing Artist folder shows. The
        // same question is then answered with "y".
        session.answers = {"n"};
        QCOMPARE(session.run({"sync"}), int(stoppedOrUsage));
        QCOMPARE(linesOf(session.out.str()).back(), std::string("Synchronization not started."));
        QVERIFY(!fs::exists(session.folder.path() / "Mirror/Artist"));

        session.answers = {"y"};
        QCOMPARE(session.run({"sync"}), int(completed));
        lines = linesOf(session.out.str());
        // One reader takes all the lines that follow, in the order in which the run prints them:
        // question, scan, progress, verification, summary. The reader is made after lines has got
        // the new output.
        LineReader log(lines);
        QVERIFY(log.next(equalTo("The destination will be updated to match the source.")));
        QVERIFY(log.next(equalTo("\u2014 Scanning music library \u2014")));
        QVERIFY(log.next(
            equalTo("5 / 5 files \u00B7 " + formatByteCount(libraryBytes) + " / " + formatByteCount(libraryBytes))));
        QVERIFY(log.next(equalTo("\u2014 Verification \u2014")));
        QVERIFY(log.next(equalTo("Library index generated: Done")));
        // The library has three albums, one of them without a Release MBID; the index test below
        // sees the same album skipped.
        QVERIFY(log.next(equalTo("MusicBrainz-ready albums: 2 / 3")));
        QVERIFY(log.next(equalTo("Deleted files: 0")));
        QCOMPARE(lines.back(), std::string("New index published: Done"));
        QVERIFY(fs::exists(session.folder.path() / "Mirror/library.json"));

        // A second check proves that the copies are recognized as up to date: the five new files
        // of the first one are down to none.
        QCOMPARE(session.run({"check"}), int(completed));
        QVERIFY(LineReader(linesOf(session.out.str())).next(equalTo("New files: 0")));
    }

    // A copy that rotted where its size and time still match: the mirror cannot see it, the
    // verification repairs it, and the status says when the contents were last verified.
    void verifyRepairsACopyThatRotted()
    {
        Session session;
        const fs::path source = makeLibrary(session.folder.path() / "Music");
        const fs::path mirror = session.folder.makeFolder("Mirror");
        QVERIFY(synchronizeWithNoise(session, source, mirror));
        // Only the copy in the mirror is damaged. The source stays whole, and so the repaired copy
        // can be compared with it byte for byte.
        changeUnseen(mirror / track, [](std::string& bytes) { rotTheAudioIn(bytes); });

        // Damage that could be repaired does not change the exit status; it is told in the output
        // alone. Damage in the source is different, as the restore test shows.
        QCOMPARE(session.run({"verify"}), int(completed));
        const auto lines = linesOf(session.out.str());
        LineReader log(lines);
        QVERIFY(log.next(equalTo("\u2014 Comparing contents \u2014")));
        QVERIFY(log.next(
            equalTo("Repaired, the copy at the destination looked damaged (audio checksum does not match): " + track)));
        QCOMPARE(lines.back(), std::string("1 damaged copy repaired."));
        QCOMPARE(readFile(mirror / track), readFile(source / track));

        // The second pass has nothing to repair and counts every file, the five of the library and
        // the noise track. That count is also what the status repeats.
        QCOMPARE(session.run({"verify"}), int(completed));
        QCOMPARE(linesOf(session.out.str()).back(), std::string("6 files match the source."));
        session.run({"status"});
        QVERIFY2(LineReader(linesOf(session.out.str())).next(equalTo("Contents verified just now \u00B7 6 files")),
            session.out.str().c_str());
    }

    // How much each synchronization verifies by content: said, set, and a wrong word changes nothing.
    void scrubSaysAndSetsTheSlice()
    {
        Session session;
        QCOMPARE(session.run({"destination", session.folder.makeFolder("Mirror").string()}), int(completed));
        // Without an argument scrub only reports. Nothing has been set yet, so this is the default
        // of 30.
        QCOMPARE(session.run({"scrub"}), int(completed));
        QCOMPARE(session.out.str(),
            "Each synchronization verifies 1/30 of the copies by content: every file once in 30 synchronizations.\n");
        // One is chosen because it differs from the default. If a wrong word below reset the
        // setting to 30, the report after the loop would show it.
        QCOMPARE(session.run({"scrub", "1"}), int(completed));
        QCOMPARE(session.out.str(), "Each synchronization verifies every copy by content.\n");
        // Zero, a negative number, a word, and digits with something after them: the whole
        // argument has to be a number of at least 1.
        for (const char* wrong : {"0", "-3", "ten", "10x"}) {
            QCOMPARE(session.run({"scrub", wrong}), int(stoppedOrUsage));
            QVERIFY2(session.err.str().starts_with("Give the number of synchronizations, 1 or more, or off."),
                session.err.str().c_str());
        }
        QCOMPARE(session.run({"scrub"}), int(completed));
        QCOMPARE(session.out.str(), "Each synchronization verifies every copy by content.\n");
        // Verifying nothing has a word of its own, since 0 is refused.
        QCOMPARE(session.run({"scrub", "off"}), int(completed));
        QCOMPARE(session.out.str(), "Synchronizations verify no copies by content.\n");
    }

    // A source that rotted: verify keeps its copy and says how to get it back; restore asks,
    // takes the path as the shell completes it, and puts the whole copy in its place.
    void restoreFromTheDestinationReplacesADamagedSource()
    {
        Session session;
        // Stands ready before anything is restored, because the damaged file is looked for in it
        // at the end.
        const TemporaryTrash trash;
        const fs::path source = makeLibrary(session.folder.path() / "Music");
        const fs::path mirror = session.folder.makeFolder("Mirror");
        QVERIFY(synchronizeWithNoise(session, source, mirror));
        // Keeps the bytes as they are after the damage, to recognize the file first in its place
        // and later in the Trash.
        const std::string rotten = changeUnseen(source / track, [](std::string& bytes) { rotTheAudioIn(bytes); });

        // Verification does not write to the source, so the damage remains and the status says so.
        // The advice in its last line quotes the path, which contains spaces.
        QCOMPARE(session.run({"verify"}), int(completedWithRemainingChanges));
        QCOMPARE(linesOf(session.out.str()).back(),
            "To replace it by its copy at the destination: vellora-sync-cli restore --from-destination '" + track
                + "'");
        session.answers = {"n"};
        // The path is given in full, below the source folder, while the messages name the file
        // relative to it. Declining leaves the rotten bytes where they are.
        QCOMPARE(session.run({"restore", "--from-destination", (source / track).string()}), int(stoppedOrUsage));
        QCOMPARE(readFile(source / track), rotten);

        // No answer is left in the session, so this restore rests on --yes alone.
        QCOMPARE(session.run({"restore", "--from-destination", (source / track).string(), "--yes"}), int(completed));
        QVERIFY2(LineReader(linesOf(session.out.str()))
                     .next(equalTo("Restored from the destination, the damaged file moved to the Trash: " + track)),
            session.out.str().c_str());
        QCOMPARE(readFile(source / track), readFile(mirror / track));
        QCOMPARE(readFile(trash.file("03 Noise.flac")), rotten);
        // The option without a file is a usage error; it does not mean every file.
        QCOMPARE(session.run({"restore", "--from-destination"}), int(stoppedOrUsage));
    }

    void remainingChangesHaveTheirOwnStatus()
    {
        Session session;
        // The verification's dry run reports a file that the mirror never settles.
        const std::string checked = (session.folder.path() / "checked").string();
        // The marker file tells the dry runs apart. The first one, from the check, finds no
        // marker, creates it and goes on; the next one, from the verification, finds it, reports
        // restless.flac as changed and exits. The spaces around $* let the pattern match the
        // option at either end of the arguments as well.
        const auto script = makeStandInRsync(session.folder.path(),
            "case \" $* \" in *' --dry-run '*) if [ -e '" + checked
                + "' ]; then echo '>f.st...... |restless.flac'; exit 0; fi; touch '" + checked + "' ;; esac");
        session.rsync = script;
        QCOMPARE(session.run({"source", session.folder.makeFolder("Music").string()}), int(completed));
        QCOMPARE(session.run({"destination", session.folder.makeFolder("Mirror").string()}), int(completed));
        // The run itself succeeds, yet its status is neither completed nor failed, so that a
        // script can tell that differences are left.
        QCOMPARE(session.run({"sync", "--yes"}), int(completedWithRemainingChanges));
        QVERIFY(LineReader(linesOf(session.out.str()))
                    .next(equalTo("Verification found items that still differ from the source.")));
    }

    // The runs whose files the destination keeps, and how long it keeps them.
    void versionsAreListedAndTheirKeepingSet()
    {
        Session session;
        // The versions lie at the destination, so there is nothing to list until one is chosen.
        QCOMPARE(session.run({"versions"}), int(failed));
        QCOMPARE(session.err.str(), std::string("Choose a destination first: vellora-sync-cli destination <folder>\n"));
        const fs::path source = makeLibrary(session.folder.path() / "Music");
        QCOMPARE(session.run({"source", source.string()}), int(completed));
        QCOMPARE(session.run({"destination", session.folder.makeFolder("Mirror").string()}), int(completed));
        // The first synchronization only adds files. It replaces and deletes nothing, and so it
        // leaves no run to list.
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        QCOMPARE(session.run({"versions"}), int(completed));
        QCOMPARE(linesOf(session.out.str()),
            (std::vector<std::string>{
                "Deleted and replaced files are kept for 90 days, and those of the last 5 synchronizations always.",
                "The destination keeps no files of earlier synchronizations."}));

        // Album A holds two files. The next synchronization deletes them from the mirror and keeps
        // them under .vellora-versions, in a folder named after the run.
        fs::remove_all(source / "Artist/Album A");
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        QCOMPARE(session.run({"versions"}), int(completed));
        const auto lines = linesOf(session.out.str());
        QCOMPARE(lines.size(), std::size_t{2});
        // A run is named by date and time, as in "2020-01-01 000000": 10 characters, a space and 6
        // more make the 17 taken here. The same text is the folder's name and the argument for
        // show and restore.
        const std::string run = lines[1].substr(0, 17);
        QVERIFY2(lines[1].ends_with(" \u00B7 2 files \u00B7 "
                     + formatByteCount(
                         mirroredFilesOf(session.folder.path() / "Mirror/.vellora-versions" / run / "Artist").bytes)),
            lines[1].c_str());

        // Brought back into the library byte for byte, asked first, never over a file there.
        QCOMPARE(session.run({"versions", "show", run}), int(completed));
        QCOMPARE(linesOf(session.out.str()),
            (std::vector<std::string>{"Artist/Album A/01 First.flac", "Artist/Album A/02 Second.flac"}));
        // A run that does not exist fails. It comes before the answer is set, so it cannot use up
        // the "y" meant for the next call.
        QCOMPARE(session.run({"restore", "2020-01-01 000000"}), int(failed));
        session.answers = {"y"};
        QCOMPARE(session.run({"restore", run}), int(completed));
        QCOMPARE(linesOf(session.out.str()),
            (std::vector<std::string>{"Artist/Album A/01 First.flac", "Artist/Album A/02 Second.flac",
                "Restored 2 files into " + source.string()}));
        const fs::path kept = session.folder.path() / "Mirror/.vellora-versions" / run;
        QCOMPARE(readFile(source / "Artist/Album A/01 First.flac"), readFile(kept / "Artist/Album A/01 First.flac"));
        // Both files are back, so restoring the run again leaves them alone. Having nothing to do
        // still counts as completed.
        QCOMPARE(session.run({"restore", run, "--yes"}), int(completed));
        QCOMPARE(session.out.str(), "Nothing to restore: every file is already in " + source.string() + "\n");
        const fs::path elsewhere = session.folder.makeFolder("Elsewhere");
        // A path after the run limits the restore to that file, and --to replaces the source as
        // the target. The other file of the run must therefore be missing there.
        QCOMPARE(session.run({"restore", run, "Artist/Album A/02 Second.flac", "--to", elsewhere.string(), "--yes"}),
            int(completed));
        QVERIFY(fs::exists(elsewhere / "Artist/Album A/02 Second.flac"));
        QVERIFY(!fs::exists(elsewhere / "Artist/Album A/01 First.flac"));
        // The restored album is new to the mirror again; once synchronized, it must not show up in
        // the next check.
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        QCOMPARE(session.run({"check"}), int(completed));
        QVERIFY(LineReader(linesOf(session.out.str())).next(equalTo("New files: 0")));

        // The values 29 and 36501 lie just outside the range and the long one exceeds any integer
        // type in use. Empty text, a sign and trailing words are refused too, rather than read as
        // far as they make sense.
        for (const char* refused :
            {"10", "29", "many", "-1", "", "36501", "100000", "99999999999999999999999", "365 days", "+90"}) {
            QCOMPARE(session.run({"versions", "keep", refused}), int(stoppedOrUsage));
            QVERIFY2(session.err.str().starts_with("Keep them for 30 to 36500 days, or off.\n"), refused);
        }
        // The upper limit itself is accepted.
        QCOMPARE(session.run({"versions", "keep", "36500"}), int(completed));
        QCOMPARE(session.run({"versions", "keep", "365"}), int(completed));
        QCOMPARE(session.out.str(),
            std::string("Deleted and replaced files are kept for 365 days, and those of the last 5 synchronizations "
                        "always.\n"));
        QCOMPARE(session.run({"versions", "keep", "off"}), int(completed));
        QCOMPARE(session.out.str(), std::string("Deleted and replaced files are not kept.\n"));
        // Earlier runs have put files under the mirror's .vellora-versions, and none of them may
        // be counted as a file to delete now that keeping is off.
        QCOMPARE(session.run({"check"}), int(completed));
        QVERIFY(LineReader(linesOf(session.out.str())).next(equalTo("Files to delete: 0")));
    }

    void indexOverTheSavedSource()
    {
        Session session;
        // An index needs a source and nothing else: once the source is chosen, the same call
        // completes without any destination.
        QCOMPARE(session.run({"index"}), int(failed));
        QCOMPARE(session.err.str(), std::string("Choose a source folder first: vellora-sync-cli source <folder>\n"));
        QCOMPARE(session.run({"source", makeLibrary(session.folder.path() / "Music")}), int(completed));
        QCOMPARE(session.run({"index"}), int(completed));
        // An album without a Release MBID is skipped and counted, and the command still completes.
        // Two releases and one skipped folder make up the three albums of the progress text.
        QCOMPARE(linesOf(session.out.str()),
            (std::vector<std::string>{"\u2014 Scanning source music library \u2014",
                "Library index created \u00B7 2 releases \u00B7 3 tracks",
                "1 folder skipped \u00B7 missing Release MBID"}));
        // Progress goes to standard error, so standard output holds nothing but the three lines
        // compared above.
        QVERIFY(session.err.str().find("Indexing album 1 / 3\u2026\n") != std::string::npos);
    }

    void interruptStopsTheRunningCheck()
    {
        // The real executable, with a stand-in rsync as its packaged one.
        TemporaryFolder folder;
        const fs::path program = installBuiltCommand(folder.path());
        // Only a stop ends this run: it would wait for good.
        fs::rename(makeSlowRsync(folder.path(), "dry-run"), folder.path() / "rsync");
        const auto runProgram
            = [&](std::vector<std::string> arguments) { return startCopied(folder, program, arguments); };
        // Source and destination are saved by two separate starts of the program. The check finds
        // them because all starts share the settings in this folder.
        for (const auto& [command, path] :
            {std::pair{"source", folder.makeFolder("Music")}, std::pair{"destination", folder.makeFolder("Mirror")}}) {
            auto child = runProgram({command, path.string()});
            child.readOutputToEnd();
            QCOMPARE(child.reap(), int(completed));
        }
        auto check = runProgram({"check"});
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(folder.path() / "slow.pid"); }, 30000));
        ::kill(check.pid(), SIGINT);
        const std::string output = check.readOutputToEnd();
        QCOMPARE(check.reap(), int(stoppedOrUsage));
        QVERIFY2(output.ends_with("Check was stopped by the user.\n"), output.c_str());
        // Stopping must also end the rsync that the program started, not just the program.
        QVERIFY(!processIsAlive(folder.path() / "slow.pid"));
    }

    void aProgramWithoutItsModuleSaysSoAndStillIndexes()
    {
        // The program copied alone, as an incomplete installation leaves it.
        TemporaryFolder folder;
        const fs::path program = folder.path() / "vellora-sync-cli";
        fs::copy_file(builtCommand(), program);
        const std::string library = makeLibrary(folder.path() / "Music");
        const auto runProgram = [&](std::vector<std::string> arguments) {
            // Each call is a process of its own, and its output is read to the end before its
            // status is taken.
            auto child = startCopied(folder, program, arguments);
            std::string output = child.readOutputToEnd();
            return std::pair{child.reap(), std::move(output)};
        };

        const auto [status, complaint] = runProgram({"source", library});
        QCOMPARE(status, int(failed));
        QVERIFY2(complaint.starts_with("vellora-sync-cli is not installed completely: ")
                && complaint.ends_with("\nInstall the package again.\n"),
            complaint.c_str());
        // The refusal has to come before anything is saved, or a half installed program would
        // leave a choice behind.
        QVERIFY2(!fs::exists(folder.path() / "settings"), "no settings written");
        // No command, an unknown one and an unknown option are still told as wrong calls. The
        // missing module is reported only for a command that exists.
        for (const std::vector<std::string>& wrong :
            {std::vector<std::string>{}, {"frobnicate"}, {"--frobnicate", library}})
            QCOMPARE(runProgram(wrong).first, int(stoppedOrUsage));

        // The folder is named in the call, so no saved source is needed, and index does its work
        // without the module.
        const auto [indexStatus, indexOutput] = runProgram({"index", library});
        QCOMPARE(indexStatus, int(completed));
        QVERIFY2(indexOutput.find("Library index created") != std::string::npos, indexOutput.c_str());
        QVERIFY(fs::exists(fs::path(library) / "library.json"));
        QCOMPARE(runProgram({"--version"}).first, int(completed));
    }
};

} // namespace vellora

// No window is opened in this test, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(vellora::CommandsTest)
#include "CommandsTest.moc"

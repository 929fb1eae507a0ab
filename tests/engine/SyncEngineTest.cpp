/*
 * Runs SyncEngine on real folders below a temporary one, with the installed rsync where the result
 * on disk matters and with shell scripts where a failure, a signal or a lingering process has to
 * be staged. The fixture redirects TMPDIR to a folder of its own, so a test can see whether a run
 * left anything there, and its teardown demands that no child process remains. Output lines reach
 * a LineCollector through the run's handler, while the returned text and the thrown errors are
 * checked separately. Runs that could hang are started in another thread and awaited with a time
 * limit.
 */
#include "engine/SyncEngine.h"

#include "ErrorOf.h"
#include "ProcessState.h"
#include "RowName.h"
#include "TemporaryFolder.h"
#include "config/SyncConfigurationValidator.h"
#include "engine/RsyncItem.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/RsyncRequirements.h"
#include "engine/SyncEngineError.h"
#include "platform/Cancelled.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace vellora {
namespace {

using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
using Lines = std::vector<std::string>;
using E = SyncEngineError;
namespace fs = std::filesystem;

/// Every file and folder below `root`, with the contents of files.
std::map<std::string, std::string> treeOf(const fs::path& root)
{
    // Keyed by relative path, so two trees compare equal whatever order the folders are read in.
    // Folders get an entry too, which makes a missing or surplus empty folder count as a
    // difference. Times and permissions are not compared.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto relative = fs::relative(entry.path(), root).string();
        tree[relative] = entry.is_directory() ? "<folder>" : readFile(entry.path());
    }
    return tree;
}

bool hasChildProcesses()
{
    // With WNOHANG, waitpid returns 0 while children still run and a process id when it collects
    // one that has ended; both mean a child was left. Only -1 with ECHILD means there is none, and
    // errno is looked at only after -1.
    return ::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

/// Collects delivered lines; the handler may run on the engine's reader thread.
struct LineCollector {
    // Guards the appending to `lines`. The tests read `lines` without it, but only once the run
    // has ended.
    std::mutex lock;
    Lines lines;
    // Does nothing by default, so the handler can call it without a check; a test replaces it to
    // react to a line while the run is still going.
    std::function<void(const std::string&)> onLine = [](const std::string&) {};

    OutputLinesHandler handler()
    {
        // Captures the collector by pointer, so the collector must outlive the run that uses the
        // handler.
        return [this](const Lines& received) {
            // The engine must not call the handler when it has no complete line to give.
            EXPECT_FALSE(received.empty());
            for (const auto& line : received) {
                {
                    // Released again before onLine is called: the callback may then take its time
                    // or use the lock itself, which would deadlock on a mutex still held here.
                    const std::lock_guard guard(lock);
                    lines.push_back(line);
                }
                onLine(line);
            }
        };
    }
};

template <typename Run> std::optional<E> engineErrorOf(Run run)
{
    return testing::errorOf<E>(run);
}

struct SyncEngineTest : ::testing::Test {
    // Declared first because the three folders below are created in it while the members are
    // initialised.
    TemporaryFolder folder;
    fs::path source = folder.makeFolder("Music");
    fs::path destination = folder.makeFolder("Mirror");
    fs::path temporary = folder.makeFolder("tmp");
    // Read during construction, before SetUp overwrites the variable. An unset variable becomes an
    // empty string, since a std::string must not be built from a null pointer.
    std::string previousTmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";

    void SetUp() override { ::setenv("TMPDIR", temporary.c_str(), 1); }
    void TearDown() override
    {
        // Unset and empty were stored alike, so both end as unset.
        if (previousTmpdir.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", previousTmpdir.c_str(), 1);
        // Looks at children of the whole test process, so a child left by one test is caught here
        // before the next test starts.
        EXPECT_FALSE(hasChildProcesses()) << "a run left a child behind";
    }

    SyncConfiguration configuration() const
    {
        SyncConfiguration result = SyncConfiguration::defaultConfiguration();
        // With the trailing slash rsync takes the contents of the folder; without it, it would
        // create a "Music" folder inside the destination.
        result.sourcePath = source.string() + "/";
        result.destination.name = "Mirror";
        result.destination.path = destination.string() + "/";
        return result;
    }

    void write(const fs::path& root, const std::string& relative, const std::string& contents) const
    {
        // For a file directly below `root` the parent is `root` itself, which create_directories
        // accepts as already there.
        fs::create_directories((root / relative).parent_path());
        writeFile(root / relative, contents);
    }

    /// A stand-in for rsync: a shell script, for the cases a real rsync cannot be made to show.
    fs::path script(const std::string& body) const
    {
        // The name is fixed, so a second call in the same test replaces the script for engines
        // made earlier as well. The file lies beside the source and the destination, not in them,
        // and so never shows up in a compared tree.
        const auto path = folder.path() / "fake-rsync";
        writeFile(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
};

TEST_F(SyncEngineTest, PreviewListsEachKindOfChangeAndChangesNothing)
{
    write(source, "A/new.flac", "new");
    // Differs from the destination's "old" in length. rsync compares size and time by default, and
    // two files written in the same moment could agree in time.
    write(source, "A/changed.flac", "changed, and longer");
    write(source, "B/first.flac", "in a new folder");
    write(destination, "A/changed.flac", "old");
    write(destination, "A/gone.flac", "gone");
    write(destination, "Old/x.flac", "x");
    write(destination, ".DS_Store", "clutter");
    const auto before = treeOf(destination);

    SyncEngine engine(configuration());
    LineCollector collector;
    const std::string output = engine.runRsync(RsyncRun::preview(), collector.handler());

    const SyncPreview preview = RsyncPreviewParser::parse(output);
    EXPECT_EQ(preview.newFiles, (Lines{"A/new.flac", "B/first.flac"}));
    EXPECT_EQ(preview.modifiedFiles, Lines{"A/changed.flac"});
    // Only "B/" is new: "A/" exists on both sides, though its contents differ.
    EXPECT_EQ(preview.newFolders, Lines{"B/"});
    // Compared without order, so the test does not depend on the sequence in which rsync reports
    // deletions.
    EXPECT_THAT(preview.deletedFiles, ::testing::UnorderedElementsAre("A/gone.flac", "Old/x.flac"));
    EXPECT_EQ(preview.deletedFolders, Lines{"Old/"});
    // Also absent from the source, but listed as cleanup and not among the deleted files above.
    EXPECT_EQ(preview.systemCleanup, Lines{".DS_Store"});
    EXPECT_EQ(treeOf(destination), before);
    // A preview delivers its lines while running as well as returning the whole text.
    EXPECT_FALSE(collector.lines.empty());
}

TEST_F(SyncEngineTest, SynchronizationStreamsItemsAndLeavesTheMirrorEqual)
{
    // Names that could break on the way to or from rsync: blanks and quotes, letters outside
    // ASCII, a leading dash that could pass for an option, and the bar that also separates the
    // fields of an item line.
    const std::vector<std::string> names{"A/with blank.flac", "A/it's \"quoted\".flac", "Björk/Homogenic/01 Jóga.flac",
        "-leading dash.flac", "A/pipe|name.flac"};
    for (const auto& name : names)
        write(source, name, "audio of " + name);
    write(destination, "Stale/old.flac", "old");

    SyncEngine engine(configuration());
    LineCollector collector;
    // A real run returns no text; what it did is known only from the lines handed to the
    // collector.
    EXPECT_EQ(engine.runRsync(RsyncRun::mirror(), collector.handler()), "");

    EXPECT_EQ(treeOf(destination), treeOf(source));
    std::vector<std::string> completed;
    for (const auto& line : collector.lines) {
        // Codes starting with ">f" stand for transferred files, so folders, deletions and lines
        // that are no items are passed over.
        if (const auto item = RsyncItem::read(line, RsyncItem::Format::completed); item && item->code.starts_with(">f"))
            completed.emplace_back(item->path);
    }
    EXPECT_THAT(completed, ::testing::UnorderedElementsAreArray(names));
    // An item line holds code, path and size separated by bars; a deletion has its own code and
    // size 0.
    EXPECT_NE(std::ranges::find(collector.lines, "*deleting  |Stale/old.flac|0"), collector.lines.end());
    // A preview straight after the mirror must find nothing left to do. This goes further than
    // equal contents: times that were not carried over would make rsync list the files again.
    EXPECT_TRUE(RsyncPreviewParser::parse(engine.runRsync(RsyncRun::preview(), collector.handler())).summary()
        == SyncSummary{});
}

TEST_F(SyncEngineTest, IndexRunsTouchOnlyTheTopLevelIndexAndTheMirrorNeverDoes)
{
    write(source, "library.json", "{\"new\":true}");
    write(source, "A/song.flac", "song");
    write(destination, "library.json", "{\"old\":true}");
    write(destination, "A/library.json", "an album's own file");
    write(destination, "A/song.flac", "song");
    LineCollector collector;

    // The source holds a newer index, so an untouched old one shows that the mirror neither copies
    // nor deletes library.json at the top level. The nested one is missing from the source and is
    // deleted like other content.
    SyncEngine(configuration()).runRsync(RsyncRun::mirror(), collector.handler());
    EXPECT_EQ(readFile(destination / "library.json"), "{\"old\":true}") << "the mirror touched the index";
    EXPECT_FALSE(fs::exists(destination / "A/library.json"))
        << "a nested library.json is ordinary music-folder content";

    // Put back because the mirror has just removed it; the invalidation has to spare it.
    write(destination, "A/library.json", "an album's own file");
    SyncEngine(configuration()).runRsync(RsyncRun::indexInvalidation(), collector.handler());
    EXPECT_FALSE(fs::exists(destination / "library.json"));
    EXPECT_EQ(readFile(destination / "A/library.json"), "an album's own file");
    EXPECT_EQ(readFile(destination / "A/song.flac"), "song");
    EXPECT_TRUE(fs::is_empty(temporary)) << "the invalidation's empty folder was left behind";

    // Without an index at the destination the invalidation changes nothing and succeeds.
    EXPECT_NO_THROW(SyncEngine(configuration()).runRsync(RsyncRun::indexInvalidation(), collector.handler()));

    // The index is gone at this point, so the new contents can only come from this run.
    SyncEngine(configuration()).runRsync(RsyncRun::indexPublication(), collector.handler());
    EXPECT_EQ(readFile(destination / "library.json"), "{\"new\":true}");
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(SyncEngineTest, FailedInvalidationStillRemovesItsEmptyFolder)
{
    // The script ignores its arguments and ends with 23, so the run fails at a point where its
    // temporary folder needs clearing on the error path too.
    SyncEngine engine(configuration(), script("echo 'rsync: mkdir failed'; exit 23"));
    const auto error = engineErrorOf([&] { engine.runRsync(RsyncRun::indexInvalidation(), [](const Lines&) {}); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is<E::RsyncFailed>()) << error->message();
    EXPECT_TRUE(fs::is_empty(temporary));
}

// Drives come and go between the runs of one synchronization: each run looks again.
TEST_F(SyncEngineTest, ARunRefusesAFolderThatIsGoneBeforeStartingRsync)
{
    auto gone = configuration();
    gone.destination.path = (folder.path() / "no such folder/").string();
    // Touched by the script as soon as it starts, so its absence proves that nothing was launched.
    const fs::path ran = folder.path() / "ran";
    SyncEngine engine(gone, script("touch '" + ran.string() + "'"));
    // The refusal is a validation error and not a SyncEngineError, which is why engineErrorOf is
    // not used. The expected error also carries the configured path, trailing slash included.
    const auto error = testing::errorOf<SyncConfigurationValidator::ValidationError>(
        [&] { engine.runRsync(RsyncRun::mirror(), [](const Lines&) {}); });
    EXPECT_EQ(error,
        SyncConfigurationValidator::ValidationError(
            SyncConfigurationValidator::ValidationError::Case::localDestinationUnavailable, gone.destination.path));
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_TRUE(fs::is_empty(temporary));
}

// Only a destination that is in place and holds nothing named library.json has no index to
// remove; a server is never asked.
TEST_F(SyncEngineTest, NoIndexAtTheDestinationOnlyWhereItIsInPlaceAndHasNone)
{
    const auto noIndex = [&](const SyncConfiguration& configured) {
        // The script would succeed without saying anything, so the answer has to come from looking
        // at the destination.
        return SyncEngine(configured, script("exit 0")).destinationHasNoIndex();
    };
    EXPECT_TRUE(noIndex(configuration())) << "an empty folder";
    write(destination, "Artist/library.json", "an album's own file");
    EXPECT_TRUE(noIndex(configuration())) << "an index in a subfolder is content";

    // A check that follows links would report this one as not existing. The entry itself has to be
    // examined, because it still occupies the index's name.
    fs::create_symlink("nowhere", destination / "library.json");
    EXPECT_FALSE(noIndex(configuration())) << "a link named library.json, even a broken one";
    fs::remove(destination / "library.json");
    write(destination, "library.json", "previous index");
    EXPECT_FALSE(noIndex(configuration())) << "an index";

    auto gone = configuration();
    gone.destination.path = (folder.path() / "no such folder/").string();
    EXPECT_FALSE(noIndex(gone)) << "a folder that is gone: its run says so";
    // Host, user and path are all filled in, so the false cannot be put down to an incomplete
    // configuration.
    auto remote = configuration();
    remote.destination.kind = DestinationKind::remote;
    remote.destination.host = "nas.local";
    remote.destination.user = "alice";
    remote.destination.path = "/srv/music/";
    EXPECT_FALSE(noIndex(remote));
}

// One row of the failure table: the script to run, the reason it must produce and the lines that
// must have been delivered before the failure.
struct ScriptCase {
    const char* name;
    const char* body;
    E::Reason expected;
    Lines delivered;

    // Without this GoogleTest would print the row as raw bytes when a case fails.
    friend void PrintTo(const ScriptCase& row, std::ostream* out) { *out << row.name; }
};

class SyncEngineFailureTest : public SyncEngineTest, public ::testing::WithParamInterface<ScriptCase> { };

TEST_P(SyncEngineFailureTest, EveryNonZeroExitIsAFailureWithTheOutputsTail)
{
    SyncEngine engine(configuration(), script(GetParam().body));
    LineCollector collector;
    const auto error = engineErrorOf([&] { engine.runRsync(RsyncRun::mirror(), collector.handler()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), GetParam().expected) << error->message();
    EXPECT_EQ(collector.lines, GetParam().delivered);
}

// The first row writes to both output streams and expects one text in the order written; the blank
// line at the end is dropped, the indentation kept. Death by signal 9 is reported the way a shell
// does it, 128 + 9 = 137, and the unfinished "partial" is still delivered. Octal 351 is a lone
// byte that is not valid UTF-8 there, so it becomes the replacement character, EF BF BD.
INSTANTIATE_TEST_SUITE_P(Cases, SyncEngineFailureTest,
    ::testing::Values(
        ScriptCase{"exit23AfterAnErrorLine",
            "echo '>f+++++++++|a.flac|3'\necho 'rsync: [sender] send_files failed to open \"b.flac\": Permission "
            "denied (13)' >&2\n"
            "printf '  rsync error: some files/attrs were not transferred (code 23)\\n\\n'\nexit 23\n",
            E::RsyncFailed{23,
                ">f+++++++++|a.flac|3\nrsync: [sender] send_files failed to open \"b.flac\": Permission denied (13)\n"
                "  rsync error: some files/attrs were not transferred (code 23)"},
            Lines{">f+++++++++|a.flac|3",
                "rsync: [sender] send_files failed to open \"b.flac\": Permission denied (13)",
                "  rsync error: some files/attrs were not transferred (code 23)"}},
        ScriptCase{"exit1WithoutOutput", "exit 1\n", E::RsyncFailed{1, ""}, Lines{}},
        ScriptCase{
            "killedBySignal", "printf 'partial'\nkill -9 $$\n", E::RsyncFailed{137, "partial"}, Lines{"partial"}},
        ScriptCase{"notUtf8", "printf 'caf\\351\\n'\nexit 2\n", E::RsyncFailed{2, "caf\xEF\xBF\xBD"},
            Lines{"caf\xEF\xBF\xBD"}}),
    testing::RowName());

TEST_F(SyncEngineTest, DryRunReturnsItsWholeOutputAndARealRunNothing)
{
    const auto fake = script("printf 'one\\r\\ntwo\\nlast'\n");
    LineCollector collector;
    // The returned text keeps the carriage return, while the delivered lines below come without
    // it; "last" counts as a line although nothing ends it.
    EXPECT_EQ(SyncEngine(configuration(), fake).runRsync(RsyncRun::preview(), collector.handler()), "one\r\ntwo\nlast");
    EXPECT_EQ(SyncEngine(configuration(), fake).runRsync(RsyncRun::mirror(), collector.handler()), "");
    // One collector serves both runs, so the three lines appear twice: dry or real, the lines are
    // streamed alike.
    EXPECT_EQ(collector.lines, (Lines{"one", "two", "last", "one", "two", "last"}));
}

TEST_F(SyncEngineTest, StopDuringARunTerminatesTheChildAndDropsThePartialLine)
{
    const auto marker = folder.path() / "terminated";
    // Exits 0 on SIGTERM: the run must still end as stopped.
    std::stop_source stop;
    // The sleep runs in the background with `wait` because a shell runs a trap only after its
    // foreground command has ended; `wait` is interrupted at once. The trap tests `sleeper` for
    // the case that the signal comes before it is set, and kills the sleep so that it does not
    // hold the output pipe open.
    SyncEngine engine(configuration(),
        script("trap '[ -n \"$sleeper\" ] && kill $sleeper; touch \"" + marker.string()
            + "\"; exit 0' TERM\necho 'first line'\nprintf 'partial'\nsleep 30 &\nsleeper=$!\nwait $sleeper\n"),
        std::nullopt, stop.get_token());
    LineCollector collector;
    // Stops from inside the handler, which guarantees that the child is running and has written
    // when the stop arrives.
    collector.onLine = [&](const std::string& line) {
        if (line == "first line")
            stop.request_stop();
    };
    EXPECT_THROW(engine.runRsync(RsyncRun::mirror(), collector.handler()), Cancelled);
    // After an ordinary end, an unfinished last line is delivered; after a stop it must not be.
    EXPECT_EQ(collector.lines, Lines{"first line"});
    EXPECT_TRUE(fs::exists(marker)) << "the child never received SIGTERM";

    // The stop holds for every later run of the engine.
    EXPECT_THROW(engine.runRsync(RsyncRun::preview(), collector.handler()), Cancelled);
}

/// Whether process `pid` is gone, reaped by its parent.
bool isReaped(const std::string& pid)
{
    // A process that has ended keeps its /proc entry until its parent waits for it, so a missing
    // entry means reaped and not merely ended.
    return !fs::exists("/proc/" + pid);
}

/// Waits up to a minute, however slow the machine, for `condition`.
template <typename Condition> bool eventually(Condition condition)
{
    // A steady clock, so that setting the system time neither shortens nor prolongs the wait.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asked once more, so a condition fulfilled during the last pause still counts. It is
    // therefore evaluated again after it was first true and has to be one that stays true.
    return condition();
}

/// A process a stand-in rsync leaves behind, holding its output pipe: it waits for a line on a
/// named pipe, so it neither ends before the test lets it go nor outlives the test.
class LeftBehind {
public:
    explicit LeftBehind(const fs::path& folder)
        : m_folder(folder)
    {
        // Fails when the name is already taken, so an earlier object in the same folder must have
        // been destroyed first.
        if (::mkfifo((m_folder / "gate").c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo in " + m_folder.string());
    }
    ~LeftBehind()
    {
        // Has to come before the removal: release() opens the pipe by its name and could not reach
        // the waiting process afterwards. Removing the process id files keeps a later object from
        // reading old ids; a file that was never written is no error.
        release();
        for (const char* name : {"gate", "left-behind.pid", "stand-in.pid"})
            fs::remove(m_folder / name);
    }
    // A copy's destructor would release the process and remove the files while the first object
    // still needs them.
    LeftBehind(const LeftBehind&) = delete;
    LeftBehind& operator=(const LeftBehind&) = delete;

    /// The stand-in's script: notes its own process, starts the one left behind (in a session of
    /// its own when `detached`), waits until it runs, says "done" and exits.
    std::string script(bool detached) const
    {
        const std::string folder = "\"" + m_folder.string() + "\"";
        return "echo $$ > " + folder + "/stand-in.pid\n" + (detached ? "setsid " : "") + "sh -c 'echo $$ > " + folder
            + "/left-behind.pid; read line < " + folder + "/gate' &\nwhile [ ! -s " + folder
            + "/left-behind.pid ]; do sleep 0.05; done\necho done\n";
    }

    // May be called only after the script has written the file: an empty id makes std::stoi throw.
    bool isRunning() const { return testing::processIsRunning(std::stoi(pidIn("left-behind.pid"))); }
    /// Whether the stand-in ended and the run reaped it.
    bool standInIsReaped() const { return isReaped(pidIn("stand-in.pid")); }

    /// Lets it end, when it still waits.
    void release() const
    {
        // With O_NONBLOCK, opening a named pipe for writing fails at once when nobody reads it.
        // That makes release() harmless when the process has already ended, as when the destructor
        // calls it a second time.
        const int gate = ::open((m_folder / "gate").c_str(), O_WRONLY | O_NONBLOCK);
        if (gate < 0)
            return;
        // The reader may be ending as the line goes: a write to a pipe it just closed is no
        // reason for the test to die of SIGPIPE.
        sigset_t brokenPipe;
        sigset_t previous;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
        [[maybe_unused]] const auto written = ::write(gate, "\n", 1);
        const timespec noWait{};
        // Takes a SIGPIPE raised by the write while it is still blocked; left pending, it would be
        // delivered as soon as the old mask is restored. The zero timeout keeps this from waiting
        // when there is none.
        while (::sigtimedwait(&brokenPipe, nullptr, &noWait) == SIGPIPE) { }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::close(gate);
    }

private:
    std::string pidIn(const char* name) const
    {
        std::string pid = readFile(m_folder / name);
        // For "4711\n" the last other character is at 3, so erasing starts at 4. When there is
        // none, find_last_not_of returns npos, and npos + 1 wraps to 0, which erases everything.
        pid.erase(pid.find_last_not_of('\n') + 1);
        return pid;
    }

    fs::path m_folder;
};

/// What a run in another thread ended with: its output, or its error.
struct RunOutcome {
    std::string output;
    std::optional<E> error;
    // Kept apart from `error` because a stop is thrown as Cancelled and not as a SyncEngineError.
    bool stopped = false;
};

std::future<RunOutcome> startRun(SyncEngine& engine, LineCollector& collector)
{
    // Both references are used in the other thread, so the engine and the collector must outlive
    // the run. The future waits for the thread in its destructor; callers declare it after both,
    // so it is destroyed first. Without std::launch::async the call might be deferred, and a timed
    // wait would never see it ready.
    return std::async(std::launch::async, [&] {
        RunOutcome outcome;
        try {
            outcome.error
                = engineErrorOf([&] { outcome.output = engine.runRsync(RsyncRun::mirror(), collector.handler()); });
        } catch (const Cancelled&) {
            outcome.stopped = true;
        }
        return outcome;
    });
}

/// How the run ended; none when it had not after a minute, which only a run that waits for
/// good takes, however slow the machine.
std::optional<RunOutcome> outcomeInTime(std::future<RunOutcome>& running)
{
    if (running.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
        return std::nullopt;
    // Empties the future, so this can succeed only once for each run. An exception that startRun
    // did not catch is thrown again here.
    return running.get();
}

// A process the child leaves behind keeps the output pipe open; the run once waited for it for
// good, and Stop could not end the wait.
TEST_F(SyncEngineTest, WhatTheChildLeavesBehindNeverHoldsTheRunOpen)
{
    // In the child's process group it is ended with the child.
    {
        const LeftBehind leftBehind(folder.path());
        SyncEngine inGroup(configuration(), script(leftBehind.script(false)));
        LineCollector collector;
        auto running = startRun(inGroup, collector);
        const auto outcome = outcomeInTime(running);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(collector.lines, Lines{"done"});
        // The signal that ends the process may take effect slightly after the run has returned, so
        // this polls.
        EXPECT_TRUE(eventually([&] { return !leftBehind.isRunning(); }));
    }

    // In a session of its own it cannot be ended with the child: the wait is bounded...
    {
        const LeftBehind leftBehind(folder.path());
        SyncEngine inSession(configuration(), script(leftBehind.script(true)));
        LineCollector collector;
        auto running = startRun(inSession, collector);
        const auto outcome = outcomeInTime(running);
        // Noted before the release, which ends the process. Only then does it prove that the run
        // gave up waiting by itself and not because the pipe was closed.
        const bool outlivedTheRun = leftBehind.isRunning();
        // Comes before the assertions: a failed ASSERT_TRUE returns, and the future's destructor
        // would then wait for a run that may itself be waiting for this process.
        leftBehind.release();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->output, "");
        EXPECT_FALSE(outcome->error);
        EXPECT_TRUE(outlivedTheRun);
    }

    // ...and Stop ends the wait at once, however long it would have been.
    {
        const LeftBehind leftBehind(folder.path());
        std::stop_source stop;
        SyncEngine stopped(configuration(), script(leftBehind.script(true)), std::nullopt, stop.get_token());
        // Far longer than the minute outcomeInTime allows, so only the stop can end this run in
        // time.
        stopped.setOutputGraceAfterExit(std::chrono::hours(1));
        LineCollector collector;
        auto running = startRun(stopped, collector);
        // Reaped: the run waits for what is left in the pipe.
        ASSERT_TRUE(
            eventually([&] { return fs::exists(folder.path() / "stand-in.pid") && leftBehind.standInIsReaped(); }));
        stop.request_stop();
        const auto outcome = outcomeInTime(running);
        leftBehind.release();
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->error);
        EXPECT_TRUE(outcome->stopped);
    }
}

// The 20,000 lines of up to 25 bytes come to nearly 500,000 bytes, while a Linux pipe holds 65,536
// by default. A run that stopped reading at the handler's exception would leave the script stuck
// in a write.
TEST_F(SyncEngineTest, AFailingLineHandlerFailsTheRunWithoutBlockingTheChild)
{
    // Far more output than a pipe holds: the child only exits if the pipe is still emptied.
    SyncEngine engine(
        configuration(), script("i=0\nwhile [ $i -lt 20000 ]; do echo \"line $i of a long run\"; i=$((i+1)); done\n"));
    int calls = 0;
    const auto failingHandler = [&](const Lines&) {
        ++calls;
        throw std::runtime_error("display failed");
    };
    // EXPECT_THROW checks only the type, so the inner block compares the text and throws again to
    // let the outer check see the exception.
    EXPECT_THROW(
        {
            try {
                engine.runRsync(RsyncRun::mirror(), failingHandler);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "display failed");
                throw;
            }
        },
        std::runtime_error);
    // After the first exception the handler is not called again, although the rest of the output
    // is still read.
    EXPECT_EQ(calls, 1);
}

TEST_F(SyncEngineTest, StopBeforeARunStartsNoChild)
{
    const auto marker = folder.path() / "started";
    std::stop_source stop;
    stop.request_stop();
    SyncEngine engine(configuration(), script("touch '" + marker.string() + "'\n"), std::nullopt, stop.get_token());
    // An invalidation is the run that uses a temporary folder, so the empty TMPDIR below also
    // shows that a stopped one leaves none behind.
    EXPECT_THROW(engine.runRsync(RsyncRun::indexInvalidation(), [](const Lines&) {}), Cancelled);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(SyncEngineTest, MissingOrNonExecutableRsyncStartsNothing)
{
    writeFile(folder.path() / "not-executable", "#!/bin/sh\n");
    // Four ways to have no usable rsync: no path at all, a missing file, a file without execute
    // permission, and a folder, whose execute bit does not make it a program. The empty optional
    // is passed explicitly; leaving the argument out, as other tests do, uses the installed rsync.
    for (const std::optional<fs::path>& rsync : {std::optional<fs::path>(), std::optional(folder.path() / "absent"),
             std::optional(folder.path() / "not-executable"), std::optional(folder.path())}) {
        SyncEngine engine(configuration(), rsync);
        const auto run = engineErrorOf([&] { engine.runRsync(RsyncRun::indexInvalidation(), [](const Lines&) {}); });
        ASSERT_TRUE(run);
        EXPECT_TRUE(run->is<E::RsyncNotFound>());
        const auto version = engineErrorOf([&] { engine.localRsyncVersion(); });
        ASSERT_TRUE(version);
        EXPECT_TRUE(version->is<E::RsyncNotFound>());
    }
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_TRUE(fs::is_empty(destination));
}

TEST_F(SyncEngineTest, LocalVersionOfThePackagedRsync)
{
    const RsyncVersionInfo info = SyncEngine(configuration()).localRsyncVersion();
    EXPECT_GE(info.version, (RsyncVersion{3, 2, 6}));
    EXPECT_TRUE(info.supportsIconv);
    EXPECT_NO_THROW(SyncEngine::validateRequirements(info, "local", RsyncRequirements::minimumLocalVersion));

    // Output that cannot be read as a version and a program that fails are told apart: the first
    // gives InvalidRsyncVersion with the name "local", an exit code of 3 gives RsyncNotFound.
    const auto garbled
        = engineErrorOf([&] { SyncEngine(configuration(), script("echo 'not rsync'\n")).localRsyncVersion(); });
    ASSERT_TRUE(garbled);
    EXPECT_EQ(garbled->reason(), E::Reason(E::InvalidRsyncVersion{"local"}));
    const auto failing = engineErrorOf([&] { SyncEngine(configuration(), script("exit 3\n")).localRsyncVersion(); });
    ASSERT_TRUE(failing);
    EXPECT_TRUE(failing->is<E::RsyncNotFound>());
}

TEST_F(SyncEngineTest, RemoteCheckOfALocalDestinationIsNone)
{
    EXPECT_EQ(SyncEngine(configuration()).validateRemoteRsync(), std::nullopt);

    auto remote = configuration();
    // The user is set but no host, which gives the general message without any detail after it.
    remote.destination.kind = DestinationKind::remote;
    remote.destination.user = "alice";
    const auto incomplete = engineErrorOf([&] { SyncEngine(remote).validateRemoteRsync(); });
    ASSERT_TRUE(incomplete);
    EXPECT_EQ(incomplete->message(), "The remote rsync installation could not be verified.");

    // ssh would read a host that begins with a dash as an option, so it has to be refused before
    // any command line is built from it.
    remote.destination.host = "-oProxyCommand=touch /tmp/owned";
    const auto hostile = engineErrorOf([&] { SyncEngine(remote).validateRemoteRsync(); });
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->reason(),
        E::Reason(E::InvalidRemoteConfiguration{
            "Remote hostname is invalid. Use a DNS name, .local name, or IPv4 address."}));
    // A run has to refuse the same host by itself, since it can be started without
    // validateRemoteRsync having been called.
    const auto hostileRun
        = engineErrorOf([&] { SyncEngine(remote).runRsync(RsyncRun::indexInvalidation(), [](const Lines&) {}); });
    ASSERT_TRUE(hostileRun);
    EXPECT_TRUE(hostileRun->is<E::InvalidRemoteConfiguration>());
    EXPECT_TRUE(fs::is_empty(temporary));
}

} // namespace
} // namespace vellora

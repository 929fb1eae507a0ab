/*
 * Runs checks and synchronizations for real, between two folders on disk, and compares the
 * outcome, the recorded events and the files left behind. A synchronization is given the result of
 * an earlier check, so its tests run one first, with a separate recorder whose events are thrown
 * away. Each test builds its own Runs, so no settings, cache or history carry over from one to the
 * next.
 */
#include "RecordingEvents.h"
#include "SmallLibrary.h"
#include "TemporaryFolder.h"
#include "engine/BundledRsync.h"
#include "sync/CheckRun.h"
#include "sync/SyncRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace testing;
using ::testing::Contains;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

// The clock's one answer, so that a saved time can be compared exactly.
constexpr std::int64_t kNow = 1'800'000'000;

/// A small real library, an empty folder to mirror it into, and what the runs work with, all in
/// a temporary folder; no Qt anywhere.
struct Runs {
    // Must stay the first member: those below build their paths from it while they are initialised
    // in this order, and it is destroyed last, after what uses the folder.
    TemporaryFolder folder;
    std::string source = makeLibrary(folder.path() / "Music");
    fs::path destination = folder.makeFolder("Mirror");
    RunServices services{.rsyncExecutable = BundledRsync::executablePath(),
        .rsyncVersionRecord = folder.path() / "cache/rsync-version",
        .syncHistoryStore = SyncHistoryStore(SettingsStore(folder.path() / "settings")),
        .configurationValidator = SyncConfigurationValidator(),
        .sourceIndexGenerator
        = LocalLibraryManifestGenerator(LocalLibraryManifestGenerator::defaultFileReader, folder.path() / "cache"),
        .clock = [] { return kNow; }};

    SyncConfiguration configuration() const
    {
        SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
        configuration.sourcePath = source;
        // A new id is made on each call while the paths stay the same. The check, the
        // synchronization and the later history lookup thus work with different ids, so
        // historyKey() finds the entry only if the key does not rest on the id.
        configuration.destination = DestinationProfile{.id = Uuid::generate(),
            .name = "Mirror",
            .kind = DestinationKind::local,
            .path = destination.string() + "/"};
        return configuration;
    }

    CheckRun::Result check(const std::shared_ptr<RecordingEvents>& events)
    {
        return CheckRun(configuration(), services, events, SyncRequest{}).run();
    }
};

TEST(RunsTest, ACheckSaysWhatItDoesAndWhatASynchronizationWouldChange)
{
    Runs runs;
    auto events = std::make_shared<RecordingEvents>();
    const CheckRun::Result result = runs.check(events);

    EXPECT_EQ(result.outcome.kind, FlowOutcome::Kind::completed) << result.outcome.detail;
    EXPECT_EQ(result.outcome.title, "Check completed");
    ASSERT_TRUE(result.check);
    EXPECT_EQ(result.check->preview.newFiles.size(), 5U);
    EXPECT_EQ(result.check->sourceFileCount, 5);
    EXPECT_THAT(events->statuses,
        ElementsAre("Checking rsync requirements\u2026", "Checking for changes\u2026", "Check completed"));
    // ASSERT ends the test here on a wrong size, as the lines below index the first element.
    ASSERT_EQ(events->rsyncChecks.size(), 1U);
    EXPECT_EQ(events->rsyncChecks[0].end, RsyncEnd::local);
    EXPECT_TRUE(events->rsyncChecks[0].info);
    EXPECT_THAT(events->lines, Contains(">f+++++++++|Artist/Album A/01 First.flac"));
    // A check changes nothing.
    EXPECT_TRUE(fs::is_empty(runs.destination));
}

TEST(RunsTest, ASynchronizationGoesThroughItsStepsInOrderAndRemembersItWasVerified)
{
    Runs runs;
    const auto check = runs.check(std::make_shared<RecordingEvents>()).check;
    // A failed check leaves this empty, and the synchronization below is given what it holds.
    ASSERT_TRUE(check);
    auto events = std::make_shared<RecordingEvents>();
    const SyncRun::Result result = SyncRun(runs.configuration(), runs.services, events, check, SyncRequest{}).run();

    EXPECT_EQ(result.ending, SyncStage::completed) << result.outcome.detail;
    EXPECT_EQ(result.outcome,
        (FlowOutcome{FlowOutcome::Kind::completed, "Synchronization completed", "5 files completed and verified"}));
    // The destination held no index: there was nothing to remove.
    EXPECT_THAT(events->steps,
        ElementsAre(
            SyncStage::generatingIndex, SyncStage::synchronizing, SyncStage::publishingIndex, SyncStage::verifying));
    // back() on an empty vector is undefined, so an empty one ends the test first.
    ASSERT_FALSE(events->mirrorProgress.empty());
    EXPECT_EQ(events->mirrorProgress.back().completedFileCount, 5);
    EXPECT_EQ(events->mirrorProgress.back().fraction, 1.0);
    EXPECT_EQ(result.indexSummary.newIndexPublished, true);
    EXPECT_EQ(result.indexSummary.destinationHadNoIndex, true);
    EXPECT_EQ(readFile(runs.destination / "Artist/Album A/01 First.flac"),
        readFile(fs::path(runs.source) / "Artist/Album A/01 First.flac"));
    // The index reaches the destination too, but is not among the five files counted above.
    EXPECT_EQ(readFile(runs.destination / "library.json"), readFile(fs::path(runs.source) / "library.json"));
    // The history says so, and the run told it.
    const auto history = runs.services.syncHistoryStore.load().at(historyKey(runs.configuration().destination));
    ASSERT_TRUE(history.lastVerified);
    EXPECT_EQ(history.lastVerified->time, kNow);
    EXPECT_EQ(history.lastVerified->fileCount, 5);
    ASSERT_FALSE(events->histories.empty());
    EXPECT_EQ(events->histories.back(), runs.services.syncHistoryStore.load());
}

TEST(RunsTest, AStoppedSynchronizationChangesNothingAtTheDestination)
{
    Runs runs;
    const auto check = runs.check(std::make_shared<RecordingEvents>()).check;
    ASSERT_TRUE(check);
    auto events = std::make_shared<RecordingEvents>();
    SyncRun run(runs.configuration(), runs.services, events, check, SyncRequest{});
    // Requested before run() starts, so the stop is already there when the run first looks for it
    // and the test does not depend on timing.
    run.stopSource().request_stop();
    const SyncRun::Result result = run.run();

    EXPECT_EQ(result.ending, SyncStage::synchronizationStopped);
    EXPECT_EQ(result.outcome.kind, FlowOutcome::Kind::stopped);
    EXPECT_EQ(events->statuses.back(), "Synchronization stopped");
    EXPECT_EQ(events->lines.back(), "Synchronization was stopped by the user.");
    EXPECT_TRUE(fs::is_empty(runs.destination));
    // The source gets no index either: the check before did not write one, and the stopped run
    // left none behind.
    EXPECT_FALSE(fs::exists(fs::path(runs.source) / "library.json"));
    EXPECT_TRUE(runs.services.syncHistoryStore.load().empty());
}

TEST(RunsTest, ACheckWithoutRsyncFailsWithItsReasonAndSaysTheStatusOfRsync)
{
    Runs runs;
    // Has to be set before check() builds its CheckRun from the services. Nothing exists at this
    // path, so there is no rsync to start.
    runs.services.rsyncExecutable = runs.folder.path() / "no-rsync-here";
    auto events = std::make_shared<RecordingEvents>();
    const CheckRun::Result result = runs.check(events);

    EXPECT_EQ(result.outcome.kind, FlowOutcome::Kind::failed);
    EXPECT_EQ(result.outcome.title, "Check failed");
    EXPECT_FALSE(result.check);
    ASSERT_EQ(events->rsyncChecks.size(), 1U);
    EXPECT_FALSE(events->rsyncChecks[0].info);
    // One reason is told three ways: as the failure of the rsync check, as the outcome's detail
    // and as the last line of the log.
    EXPECT_EQ(events->rsyncChecks[0].failure, result.outcome.detail);
    EXPECT_EQ(events->lines.back(), result.outcome.detail);
    EXPECT_EQ(events->statuses.back(), "Check failed");
}

} // namespace
} // namespace vellora

/*
 * Exercises how folders of kept versions are named, recorded, listed and pruned. Names and start
 * times convert both ways, a small JSON record carries a run's sequence number and time, and an
 * rsync listing is turned back into runs. The pruning cases are table rows that give the runs, the
 * present time and the days to keep, and expect the names to remove and the number of notes. Times
 * are derived from run names through one helper, so both sides of a comparison agree in whatever
 * time zone the tests run.
 */
#include "engine/KeptVersions.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace testing;
using Names = std::vector<std::string>;

constexpr std::time_t kDay = 24 * 60 * 60;

// The result is dereferenced unchecked, so the name has to be one that runTime accepts.
std::time_t at(const char* name)
{
    return *KeptVersions::runTime(name);
}

TEST(KeptVersionsTest, RunFoldersAreNamedByTheirStartAndReadBack)
{
    const std::time_t start = at("2026-12-16 103000");
    EXPECT_EQ(KeptVersions::runName(start), "2026-12-16 103000");
    EXPECT_EQ(KeptVersions::runName(start + 61), "2026-12-16 103101");
    // The suffix only tells runs of the same second apart; it adds nothing to the time read back.
    EXPECT_EQ(at("2026-12-16 103000-2"), start);
    // A suffix counts from 2 and has no leading zero, because the first run of a second carries
    // none. So -1, -02 and -2x are refused, as are a bare hyphen, a lone date, a time with colons
    // and trailing words.
    for (const char* other : {"2026-12-16", "2026-12-16 10:30:00", "2026-12-16 103000 copy", "2026-12-16 103000-",
             "2026-12-16 103000-1", "2026-12-16 103000-02", "2026-12-16 103000-2x", "notes", ""})
        EXPECT_FALSE(KeptVersions::runTime(other)) << other;
}

// Two runs in the same second, or at the same local time twice when the clocks go back, never
// share a folder: the second would overwrite what the first kept.
TEST(KeptVersionsTest, ARunNeverTakesAFolderThatExists)
{
    const std::time_t start = at("2026-12-16 103000");
    EXPECT_EQ(KeptVersions::runName(start, {"2026-12-16 103000"}), "2026-12-16 103000-2");
    // With the plain name, -2 and -3 all taken, the first free suffix is 4.
    EXPECT_EQ(KeptVersions::runName(start, {"2026-12-16 103000", "2026-12-16 103000-2", "2026-12-16 103000-3"}),
        "2026-12-16 103000-4");
    // Whole names are compared, so a run one second later or an unrelated folder takes nothing
    // away.
    EXPECT_EQ(KeptVersions::runName(start, {"2026-12-16 103001", "notes"}), "2026-12-16 103000");
}

TEST(KeptVersionsTest, RecordsAreReadBackAndAnythingElseIsNone)
{
    // The third member is given here, though recorded() below leaves it out, so that the round
    // trip covers it too.
    const KeptVersions::Record record{12, at("2026-12-16 103000"), true};
    EXPECT_EQ(KeptVersions::recordFrom(KeptVersions::recordContents(record)), record);
    // A record that can't be used gives an empty result and no exception: empty text, missing
    // members, an array, a negative sequence, a time that isn't one, and a number written as a
    // string.
    for (const char* other : {"", "{}", "[1]", R"({"sequence": -1, "made": "2026-12-16T09:30:00Z"})",
             R"({"sequence": 3, "made": "yesterday"})", R"({"sequence": "3", "made": "2026-12-16T09:30:00Z"})"})
        EXPECT_FALSE(KeptVersions::recordFrom(other)) << other;
}

// A run without a record, so its place in the order and its age can come only from its name.
KeptVersions::Run named(const char* name)
{
    return KeptVersions::Run{.name = name};
}

/// A run made by the clock at `made`, the `sequence`th of the destination.
KeptVersions::Run recorded(const char* name, std::int64_t sequence, std::time_t made)
{
    return KeptVersions::Run{.name = name, .record = KeptVersions::Record{sequence, made}};
}

// One row of the pruning table. The expected number of notes stands last with a default of 0, so
// that rows expecting none can leave it out.
struct RetentionCase {
    const char* name;
    std::vector<KeptVersions::Run> runs;
    std::time_t now;
    std::int64_t days;
    Names removed;
    std::size_t notes = 0;

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
    // raw bytes.
    friend void PrintTo(const RetentionCase& row, std::ostream* out) { *out << row.name; }
};

class RetentionTest : public ::testing::TestWithParam<RetentionCase> { };

// Older than the days go, oldest first, by the clock and by the newest run alike, except the last
// four in order (the new run is the fifth), and never anything younger than 30 days.
TEST_P(RetentionTest, RemovesByAgeAndKeepsTheLastRuns)
{
    // Removed names are compared in order, oldest first, while notes are only counted; their text
    // is printed when the count is wrong.
    const auto pruning = KeptVersions::pruning(GetParam().runs, GetParam().now, GetParam().days);
    EXPECT_EQ(pruning.removed, GetParam().removed);
    EXPECT_EQ(pruning.notes.size(), GetParam().notes) << ::testing::PrintToString(pruning.notes);
}

// Set during static initialization. The table below is built later, when GoogleTest registers the
// parameterized tests, so it finds this value and the runs ready.
const std::time_t kNoon = at("2026-12-16 120000");

// Out of date order on purpose, so pruning has to sort. At 90 days the limit is 2026-09-17, which
// three runs precede, but the one of 2026-09-01 is among the last four and stays; January and June
// go. At 365 days even the January run, 349 days old, is young enough.
const std::vector<KeptVersions::Run> kSixRuns{named("2026-06-01 080000"), named("2026-01-01 080000"),
    named("2026-09-01 080000"), named("2026-12-01 080000"), named("2026-12-10 080000"), named("2026-12-15 080000")};

/// Eight runs made on each of the last eight days, recorded.
std::vector<KeptVersions::Run> eightDailyRuns()
{
    static const char* names[] = {"2026-12-08 080000", "2026-12-09 080000", "2026-12-10 080000", "2026-12-11 080000",
        "2026-12-12 080000", "2026-12-13 080000", "2026-12-14 080000", "2026-12-15 080000"};
    std::vector<KeptVersions::Run> runs;
    for (std::int64_t index = 0; index < 8; ++index)
        runs.push_back(recorded(names[index], index + 1, at(names[index])));
    return runs;
}

// With a setting of 1 day the floor of 30 applies: beyond the last four lie runs aged 36, 26 and
// 21 days, and only the first goes. In recordsOrderTheRuns, name order would remove January and
// February; the record moves January to the newest place, so February and March are the two
// outside the last four.
INSTANTIATE_TEST_SUITE_P(Cases, RetentionTest,
    ::testing::Values(
        RetentionCase{"olderThanNinetyDays", kSixRuns, kNoon, 90, {"2026-01-01 080000", "2026-06-01 080000"}},
        RetentionCase{"theLastFourStayWhateverTheirAge",
            {named("2025-01-01 080000"), named("2025-02-01 080000"), named("2025-03-01 080000"),
                named("2025-04-01 080000"), named("2025-05-01 080000")},
            kNoon, 90, {"2025-01-01 080000"}},
        RetentionCase{"fewRunsStay", {named("2020-01-01 080000"), named("2021-01-01 080000")}, kNoon, 90, {}},
        RetentionCase{"neverYoungerThanThirtyDays",
            {named("2026-11-10 080000"), named("2026-11-20 080000"), named("2026-11-25 080000"),
                named("2026-12-01 080000"), named("2026-12-05 080000"), named("2026-12-10 080000"),
                named("2026-12-15 080000")},
            kNoon, 1, {"2026-11-10 080000"}},
        RetentionCase{"aYear", kSixRuns, kNoon, 365, {}},
        RetentionCase{"aSettingPastAHundredYearsIsAHundredYears", kSixRuns, kNoon, 1'000'000'000'000, {}},
        // The clock 400 days ahead: by the newest run, every run is a week old at most.
        RetentionCase{"aClockFarAheadRemovesNothing", eightDailyRuns(), kNoon + 400 * kDay, 90, {}},
        // A run made while the clock was set back to 2000, after the others: as young as they are.
        RetentionCase{"aRunMadeUnderAClockSetBackIsAsYoungAsTheRunsBeforeIt",
            [] {
                // The sequence numbers run on from 8, so the run named for the year 2000 is
                // ordered ninth despite its date.
                auto runs = eightDailyRuns();
                runs.push_back(recorded("2000-01-01 000000", 9, at("2000-01-01 000000")));
                // Four later runs fill the protected last places, so the run of 2000 stays because
                // of its corrected age and not because it is among the last four. They share a
                // name, which the order doesn't depend on, as their sequences differ.
                for (std::int64_t index = 0; index < 4; ++index)
                    runs.push_back(recorded("2026-12-16 090000", 10 + index, at("2026-12-16 090000")));
                return runs;
            }(),
            kNoon, 90, {}, 1},
        RetentionCase{"aRunDatedInTheFutureIsKeptAndNamed",
            {named("2025-01-01 080000"), named("2025-02-01 080000"), named("2031-01-01 080000"),
                named("2026-12-01 080000"), named("2026-12-05 080000"), named("2026-12-10 080000"),
                named("2026-12-15 080000")},
            kNoon, 90, {"2025-01-01 080000", "2025-02-01 080000"}, 1},
        // Order comes from the records: a recorded run is newer than any unrecorded one.
        RetentionCase{"recordsOrderTheRuns",
            {recorded("2025-01-01 080000", 1, at("2025-01-01 080000")), named("2025-02-01 080000"),
                named("2025-03-01 080000"), named("2025-04-01 080000"), named("2025-05-01 080000"),
                named("2025-06-01 080000")},
            kNoon, 90, {"2025-02-01 080000", "2025-03-01 080000"}},
        RetentionCase{"otherFoldersAreNoRuns", {named("notes"), named("2026-01-01 080000")}, kNoon, 90, {}}),
    RowName());

TEST(KeptVersionsTest, ListingsGiveEachRunsFilesAndBytes)
{
    // The lines mix what a run folder can hold: names with double spaces, a line feed that rsync
    // writes as \#012, links, an empty run folder, and files that the program itself keeps there.
    const auto listing = KeptVersions::fromListing(
        "drwxr-xr-x           4096 2026/12/16 11:34:43 .vellora-versions\n"
        "drwxr-xr-x           4096 2026/12/16 11:34:43 .vellora-versions/2026-12-16 103000\n"
        "-rw-r--r--              5 2026/12/16 11:34:43 .vellora-versions/2026-12-16 103000/A  b/x y.flac\n"
        "-rw-r--r--           1000 2026/12/16 11:34:43 .vellora-versions/2026-12-16 103000/new\\#012line\n"
        "lrwxrwxrwx              4 2026/12/16 11:34:43 .vellora-versions/2026-12-16 103000/Outside\n"
        "drwxr-xr-x           4096 2026/12/10 09:00:00 .vellora-versions/2026-12-10 090000\n"
        "-rw-r--r--              7 2026/12/10 09:00:00 .vellora-versions/2026-12-10 090000/z.flac\n"
        "-rw-r--r--             90 2026/12/10 09:00:00 .vellora-versions/2026-12-10 090000/.vellora-sync-names.json\n"
        "-rw-r--r--             70 2026/12/10 09:00:00 .vellora-versions/2026-12-10 090000/.vellora-run.json\n"
        "-rw-r--r--             90 2026/12/10 09:00:00 .vellora-versions/2026-12-10 090000/A/.vellora-sync-names.json\n"
        "lrwxrwxrwx              4 2026/12/10 09:00:00 .vellora-versions/2026-12-11 090000\n"
        "drwxr-xr-x           4096 2026/12/10 09:00:00 .vellora-versions/2026-12-12 090000\n"
        "-rw-r--r--              9 2026/12/10 09:00:00 .vellora-versions/stray.txt\n");
    EXPECT_FALSE(listing.isLink);
    // The elements are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(listing.runs.size(), 3u);
    // The two bookkeeping files at the top of the run only set flags. The one of the same name
    // inside A is an ordinary kept file, so the bytes are 7 + 90 = 97. This run is listed last but
    // comes first, as the runs are sorted by name.
    EXPECT_EQ(listing.runs[0],
        (KeptVersions::Run{.name = "2026-12-10 090000",
            .fileCount = 2,
            .bytes = 97,
            .files = {"z.flac", "A/.vellora-sync-names.json"},
            .hasStoredNames = true,
            .hasRecord = true}));
    // An empty folder is still a run, with no files and no bytes.
    EXPECT_EQ(listing.runs[1], (KeptVersions::Run{.name = "2026-12-12 090000"}));
    // The link counts neither as a file nor in the bytes: 5 + 1000 = 1005.
    EXPECT_EQ(listing.runs[2],
        (KeptVersions::Run{
            .name = "2026-12-16 103000", .fileCount = 2, .bytes = 1005, .files = {"A  b/x y.flac", "new\nline"}}));
    // A link or stray file is no run, yet its name is taken, so a new run folder must avoid it.
    EXPECT_EQ(listing.takenNames,
        (std::set<std::string>{
            "2026-12-10 090000", "2026-12-11 090000", "2026-12-12 090000", "2026-12-16 103000", "stray.txt"}));
}

TEST(KeptVersionsTest, AVersionsFolderThatIsALinkIsSaidSo)
{
    // The leading l of the folder's own entry is what tells.
    EXPECT_TRUE(KeptVersions::fromListing("lrwxrwxrwx             12 2026/12/18 10:54:46 .vellora-versions\n").isLink);
}

} // namespace
} // namespace vellora

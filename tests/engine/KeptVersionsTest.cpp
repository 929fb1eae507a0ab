#include "engine/KeptVersions.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace testing;
using Names = std::vector<std::string>;

std::time_t at(const char* name)
{
    return *KeptVersions::runTime(name);
}

TEST(KeptVersionsTest, RunFoldersAreNamedByTheirStartAndReadBack)
{
    const std::time_t start = at("2026-12-16 103000");
    EXPECT_EQ(KeptVersions::runName(start), "2026-12-16 103000");
    EXPECT_EQ(KeptVersions::runName(start + 61), "2026-12-16 103101");
    for (const char* other : {"2026-12-16", "2026-12-16 10:30:00", "2026-12-16 103000 copy", "notes", ""})
        EXPECT_FALSE(KeptVersions::runTime(other)) << other;
}

struct RetentionCase {
    const char* name;
    Names runs;
    std::int64_t days;
    Names removed;

    friend void PrintTo(const RetentionCase& row, std::ostream* out) { *out << row.name; }
};

class RetentionTest : public ::testing::TestWithParam<RetentionCase> { };

// Judged on 2026-12-16 12:00: older than the days go, oldest first, except the newest four (the
// new run is the fifth), and never anything younger than 30 days.
TEST_P(RetentionTest, RemovesByAgeAndKeepsTheLastRuns)
{
    EXPECT_EQ(
        KeptVersions::runsToRemove(GetParam().runs, at("2026-12-16 120000"), GetParam().days), GetParam().removed);
}

const Names kSixRuns{"2026-06-01 080000", "2026-01-01 080000", "2026-09-01 080000", "2026-12-01 080000",
    "2026-12-10 080000", "2026-12-15 080000"};

INSTANTIATE_TEST_SUITE_P(Cases, RetentionTest,
    ::testing::Values(RetentionCase{"olderThanNinetyDays", kSixRuns, 90, {"2026-01-01 080000", "2026-06-01 080000"}},
        RetentionCase{"theLastFourStayWhateverTheirAge",
            {"2025-01-01 080000", "2025-02-01 080000", "2025-03-01 080000", "2025-04-01 080000", "2025-05-01 080000"},
            90, {"2025-01-01 080000"}},
        RetentionCase{"fewRunsStay", {"2020-01-01 080000", "2021-01-01 080000"}, 90, {}},
        RetentionCase{"neverYoungerThanThirtyDays",
            {"2026-11-10 080000", "2026-11-20 080000", "2026-11-25 080000", "2026-12-01 080000", "2026-12-05 080000",
                "2026-12-10 080000", "2026-12-15 080000"},
            1, {"2026-11-10 080000"}},
        RetentionCase{"aYear", kSixRuns, 365, {}},
        RetentionCase{"otherFoldersAreNoRuns", {"notes", "2026-01-01 080000"}, 90, {}}),
    RowName());

TEST(KeptVersionsTest, ListingsGiveEachRunsFilesAndBytes)
{
    const auto runs = KeptVersions::fromListing(
        "drwxr-xr-x           4096 2026/12/16 11:34:43 .\n"
        "drwxr-xr-x           4096 2026/12/16 11:34:43 2026-12-16 103000\n"
        "-rw-r--r--              5 2026/12/16 11:34:43 2026-12-16 103000/A  b/x y.flac\n"
        "-rw-r--r--           1000 2026/12/16 11:34:43 2026-12-16 103000/new\\#012line\n"
        "-rw-r--r--              7 2026/12/10 09:00:00 2026-12-10 090000/z.flac\n"
        "-rw-r--r--             90 2026/12/10 09:00:00 2026-12-10 090000/.vellora-sync-names.json\n"
        "-rw-r--r--             90 2026/12/10 09:00:00 2026-12-10 090000/A/.vellora-sync-names.json\n"
        "-rw-r--r--              9 2026/12/10 09:00:00 stray.txt\n");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (KeptVersions::Run{"2026-12-10 090000", 2, 97, {"z.flac", "A/.vellora-sync-names.json"}, true}));
    EXPECT_EQ(runs[1], (KeptVersions::Run{"2026-12-16 103000", 2, 1005, {"A  b/x y.flac", "new\nline"}}));
}

} // namespace
} // namespace vellora

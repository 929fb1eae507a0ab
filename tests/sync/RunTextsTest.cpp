/*
 * Pins the sentences RunTexts builds for the user: the rounded time left, from a table of seconds,
 * and the confirmation of a synchronization, whose paragraphs grow with what the preview deletes.
 */
#include "sync/RunTexts.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

struct TimeLeftCase {
    std::string name;
    std::int64_t seconds;
    std::string text;
    friend void PrintTo(const TimeLeftCase& row, std::ostream* out) { *out << row.name; }
};

class TimeLeftTextTest : public ::testing::TestWithParam<TimeLeftCase> { };

TEST_P(TimeLeftTextTest, RoundsToWhatAReaderNeeds)
{
    EXPECT_EQ(RunTexts::timeLeftText(GetParam().seconds), GetParam().text);
}

// 59 seconds gets no number. Longer times round to the nearest minute before hours are split off:
// 3569 s is 59.48 min and stays 59, while 3570 s is 59.5 and becomes 60, shown as 1 h. At 10 h 25
// min the minutes are dropped.
INSTANTIATE_TEST_SUITE_P(Cases, TimeLeftTextTest,
    ::testing::Values(TimeLeftCase{"seconds", 59, "less than a minute left"},
        TimeLeftCase{"aMinuteAndAHalfRoundsUp", 90, "about 2 min left"},
        TimeLeftCase{"almostAnHour", 59 * 60 + 29, "about 59 min left"},
        TimeLeftCase{"anHour", 59 * 60 + 30, "about 1 h left"},
        TimeLeftCase{"hoursAndMinutes", 2 * 3600 + 5 * 60, "about 2 h 5 min left"},
        TimeLeftCase{"tenHoursAndMore", 10 * 3600 + 25 * 60, "about 10 h left"}),
    testing::RowName());

TEST(SyncConfirmationMessageTest, SaysWhatIsDeletedAndLeadsWithAMassDeletion)
{
    SyncPreview preview;
    EXPECT_EQ(RunTexts::syncConfirmationMessage(preview, std::nullopt),
        "The destination will be updated to match the source.");
    preview.deletedFiles = {"a.flac", "b.flac"};
    preview.systemCleanup = {".DS_Store"};
    EXPECT_EQ(RunTexts::syncConfirmationMessage(preview, std::nullopt),
        "The destination will be updated to match the source.\n\n"
        "2 files and 0 folders will be deleted from the destination.\n\n"
        "1 system file will be cleaned up.");
    // The 2 and 3 of the warning are the first two fields of MassDeletion; the other paragraphs
    // follow it unchanged.
    EXPECT_EQ(RunTexts::syncConfirmationMessage(preview, MassDeletion{2, 3, false}),
        "This synchronization deletes 2 of the 3 files at the destination.\n\n"
        "The destination will be updated to match the source.\n\n"
        "2 files and 0 folders will be deleted from the destination.\n\n"
        "1 system file will be cleaned up.");
}

} // namespace
} // namespace vellora

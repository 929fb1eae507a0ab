/*
 * Checks how rsync's output, arriving in arbitrary pieces, is split into lines, kept and judged.
 * Each append returns the lines it completed and holds back an unfinished one, which finish hands
 * over together with the recent output. A flag given at construction decides whether the whole
 * output is kept too. The verdict on complaints rests on the messages among the lines, so file
 * names and progress text that merely resemble messages must not sway it.
 */
#include "engine/RsyncOutputState.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using Lines = std::vector<std::string>;

// A piece of output and whether its complaints concern nothing but attributes the drive can't
// store.
struct ComplaintCase {
    const char* name;
    std::string output;
    bool onlyUnstorableAttributes;

    friend void PrintTo(const ComplaintCase& row, std::ostream* out) { *out << row.name; }
};

class RsyncComplaintTest : public ::testing::TestWithParam<ComplaintCase> { };

// What a FAT, exFAT or NTFS driver refuses of a file that arrived, and nothing else, may be let pass.
TEST_P(RsyncComplaintTest, TellsComplaintsOfUnstorableAttributesFromOthers)
{
    RsyncOutputState output(false);
    output.append(GetParam().output);
    // Read after finish, which closes the output, so that the verdict covers all of it.
    EXPECT_EQ(output.finish().complainedOnlyOfUnstorableAttributes, GetParam().onlyUnstorableAttributes);
}

const std::string kPermissions = "rsync: [receiver] failed to set permissions on \"/d/A/.t1.flac.TMdi80\": "
                                 "Operation not permitted (1)\n";
// The closing summary follows from earlier errors and is no complaint of its own; otherwise the
// rows that combine it with the permissions message would be false.
const std::string kPartialTransfer = "rsync error: some files/attrs were not transferred (see previous errors) "
                                     "(code 23) at main.c(1394) [sender=3.5.0]\n";

// Output without any complaint gives false, because there is nothing to excuse. One other error
// beside an attribute complaint also gives false. The part in square brackets may be missing, as
// in the chgrp row. A message can follow the progress text with or without a space, but a line
// that starts as an itemized change is a file's entry, whatever its name contains.
INSTANTIATE_TEST_SUITE_P(Cases, RsyncComplaintTest,
    ::testing::Values(ComplaintCase{"noComplaint", ">f+++++++++|A/t1.flac|3\n", false},
        ComplaintCase{"permissions", ">f+++++++++|A/t1.flac|3\n" + kPermissions + kPartialTransfer, true},
        ComplaintCase{"owner", "rsync: [generator] chown \"/d/A\" failed: Operation not permitted (1)\n", true},
        ComplaintCase{"group", "rsync: chgrp \"/d/A\" failed: Operation not permitted (1)\n", true},
        ComplaintCase{"permissionsAndAFileNotWritten",
            kPermissions + "rsync: [receiver] mkstemp \"/d/A/.x:y.XXXXXX\" failed: Invalid argument (22)\n", false},
        ComplaintCase{"aFileNotRead",
            "rsync: [sender] send_files failed to open \"/m/A/t1.flac\": Permission denied (13)\n" + kPartialTransfer,
            false},
        ComplaintCase{"aFileNamedLikeAComplaint", ">f+++++++++|rsync: failed to set permissions on x|3\n", false},
        // The receiver's message lands on the progress line still open.
        ComplaintCase{"permissionsAfterTheProgress",
            "\r        404,727  72%   59.12MB/s    0:00:00 (xfr#1, to-chk=26/31) " + kPermissions + kPartialTransfer,
            true},
        ComplaintCase{"aFileNotWrittenAfterTheProgress",
            "\r  32,768   5%    0.00kB/s    0:00:00 (xfr#1, to-chk=26/31)rsync: [receiver] mkstemp "
            "\"/d/A/.x:y.XXXXXX\" failed: Invalid argument (22)\n"
                + kPartialTransfer,
            false},
        ComplaintCase{"aFileNamedLikeProgress", ">f+++++++++|a (to-chk=1/2) rsync: chown x|3\n", false}),
    testing::RowName());

TEST(RsyncOutputStateTest, CarriageReturnThenLineFeedInTheNextPieceEndsOneLine)
{
    RsyncOutputState output(false);
    // A carriage return ends a line at once, since rsync redraws its progress with it and may send
    // no line feed for long.
    EXPECT_EQ(output.append("a\r"), Lines{"a"});
    // The line feed belongs to the carriage return of the piece before, so no empty line comes
    // ahead of b.
    EXPECT_EQ(output.append("\nb\n"), Lines{"b"});
    EXPECT_EQ(output.append("c\r\nd\re\n"), (Lines{"c", "d", "e"}));
    EXPECT_FALSE(output.finish().trailingLine);
}

TEST(RsyncOutputStateTest, EmptyLinesAreDroppedAndThePartialLineWaitsForFinish)
{
    RsyncOutputState output(false);
    // The y has no line ending yet, so it is held back and joined by the z of the next piece.
    EXPECT_EQ(output.append("x\n\n\ny"), Lines{"x"});
    EXPECT_EQ(output.append("z"), Lines{});
    const auto snapshot = output.finish();
    EXPECT_EQ(snapshot.trailingLine, "yz");
    // The first finish took the partial line, so a second one has none to give.
    EXPECT_FALSE(output.finish().trailingLine);
}

TEST(RsyncOutputStateTest, KeepsTheLast4096CharactersAndTheWholeOutputOnlyWhenCapturing)
{
    RsyncOutputState capturing(true);
    RsyncOutputState streaming(false);
    std::string text;
    // Changing letters make a piece that is lost or out of order show up in the comparison.
    for (int i = 0; i < 5000; ++i)
        text += static_cast<char>('a' + i % 26);
    // Pieces of several sizes, as pipe reads deliver them.
    for (std::size_t at = 0; at < text.size(); at += 333) {
        capturing.append(text.substr(at, 333));
        streaming.append(text.substr(at, 333));
    }
    const auto captured = capturing.finish();
    EXPECT_EQ(captured.completeOutput, text);
    // The last 4096 of 5000 characters, so the first 904 are dropped, though no single piece is
    // longer than 333.
    EXPECT_EQ(captured.recentOutput, text.substr(5000 - 4096));
    const auto streamed = streaming.finish();
    EXPECT_EQ(streamed.completeOutput, "");
    EXPECT_EQ(streamed.recentOutput, text.substr(5000 - 4096));
}

TEST(RsyncOutputStateTest, RecentOutputCountsCharactersNotBytes)
{
    RsyncOutputState output(false);
    std::string text = "x";
    for (int i = 0; i < 5000; ++i)
        text += "\xC3\xA9"; // é
    output.append(text);
    const auto recent = output.finish().recentOutput;
    // The text has 5001 characters in 10001 bytes. The last 4096 are all two bytes long, which
    // makes 8192; a limit counted in bytes would keep half as many.
    EXPECT_EQ(recent.size(), 2u * 4096u);
    EXPECT_TRUE(recent.starts_with("\xC3\xA9"));
}

} // namespace
} // namespace vellora

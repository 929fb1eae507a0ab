/*
 * Checks that haveSameContents answers true only for two readable files with equal bytes. The
 * table writes pairs of files into a temporary folder, leaving the second out where a row has
 * none; a separate test puts a folder on either side.
 */
#include "platform/files/FileContents.h"

#include "RowName.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace testing;

// Past the first piece read, so a difference late in a file counts too.
const std::string kLong(200'000, 'a');

struct SameContentsCase {
    const char* name;
    std::string first;
    /// None: no file in its place.
    std::optional<std::string> second;
    bool same;

    friend void PrintTo(const SameContentsCase& row, std::ostream* out) { *out << row.name; }
};

class SameContentsTest : public ::testing::TestWithParam<SameContentsCase> { };

// A missing file gives false, not an error.
TEST_P(SameContentsTest, ComparesEveryByte)
{
    TemporaryFolder folder;
    writeFile(folder.path() / "first", GetParam().first);
    if (GetParam().second)
        writeFile(folder.path() / "second", *GetParam().second);
    EXPECT_EQ(haveSameContents(folder.path() / "first", folder.path() / "second"), GetParam().same);
}

// "lastByteDiffers" drops one "a" and adds a "b": 199,999 + 1 is again 200,000 bytes, so comparing
// sizes cannot tell the two apart.
INSTANTIATE_TEST_SUITE_P(Cases, SameContentsTest,
    ::testing::Values(SameContentsCase{"same", kLong, kLong, true}, SameContentsCase{"bothEmpty", "", "", true},
        SameContentsCase{"lastByteDiffers", kLong, kLong.substr(1) + "b", false},
        SameContentsCase{"longer", kLong, kLong + "a", false}, SameContentsCase{"missing", kLong, std::nullopt, false}),
    RowName());

TEST(SameContentsTest, AFolderIsNoFile)
{
    TemporaryFolder folder;
    writeFile(folder.path() / "file", "");
    // The file is empty so that a folder read as no bytes would wrongly match it. This call also
    // makes the folder that the next line uses.
    EXPECT_FALSE(haveSameContents(folder.makeFolder("folder"), folder.path() / "file"));
    EXPECT_FALSE(haveSameContents(folder.path() / "file", folder.path() / "folder"));
}

} // namespace
} // namespace vellora

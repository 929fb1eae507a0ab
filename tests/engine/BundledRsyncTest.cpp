/*
 * Checks that rsync is taken from the folder of the running program, so the first test needs an
 * rsync beside the test program, and that a folder without one gives an empty result.
 */
#include "engine/BundledRsync.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(BundledRsyncTest, IsTheExecutableNamedRsyncNextToTheApplication)
{
    const auto rsync = BundledRsync::executablePath();
    ASSERT_TRUE(rsync);
    EXPECT_EQ(rsync->filename(), "rsync");
    EXPECT_EQ(rsync->parent_path(), ProgramFolder::ofThisProgram().executableDirectory());
}

TEST(BundledRsyncTest, BundleWithoutRsyncHasNone)
{
    testing::TemporaryFolder folder;
    EXPECT_FALSE(BundledRsync::executablePath(ProgramFolder(folder.path())));
}

} // namespace
} // namespace vellora

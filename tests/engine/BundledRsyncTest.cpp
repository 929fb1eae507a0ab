/*
 * Checks that the bundled rsync is looked up by file name beside the application's own executable,
 * and that a bundle folder without such a file yields an empty result, not a path.
 */
#include "engine/BundledRsync.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(BundledRsyncTest, IsTheExecutableNamedRsyncNextToTheApplication)
{
    const auto rsync = BundledRsync::executableURL();
    ASSERT_TRUE(rsync);
    EXPECT_EQ(rsync->filename(), "rsync");
    EXPECT_EQ(rsync->parent_path(), ApplicationBundle::main().executableDirectory());
}

TEST(BundledRsyncTest, BundleWithoutRsyncHasNone)
{
    testing::TemporaryFolder folder;
    EXPECT_FALSE(BundledRsync::executableURL(ApplicationBundle(folder.path())));
}

} // namespace
} // namespace vellora

#include "sync/MirrorCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using ::testing::ElementsAre;

TEST(MirrorCounterTest, CountsFinishedItemsAndRealDeletionsAndLeavesTheLogItsLines)
{
    SyncPreview preview;
    preview.newFiles = {"A/01.flac", "A/02.flac"};
    preview.deletedFiles = {"Old/01.flac"};
    TransferSize sizes;
    sizes.fileBytes = {{"A/01.flac", 1000}, {"A/02.flac", 3000}};
    sizes.bytesToWrite = 4000;
    MirrorCounter counter(preview, sizes);

    std::vector<std::string> lines{">f+++++++++|A/01.flac|1000", "          2,500  62%    1.00MB/s    0:00:00",
        "*deleting  |Old/01.flac|0", "*deleting  |Other/gone.flac|0"};
    EXPECT_TRUE(counter.count(lines, 1.0));
    // Progress figures are not lines of the log, and the byte counts are not shown.
    EXPECT_THAT(lines, ElementsAre(">f+++++++++|A/01.flac", "*deleting  |Old/01.flac", "*deleting  |Other/gone.flac"));
    const MirrorProgress progress = counter.progress(1.0);
    EXPECT_EQ(progress.completedFileCount, 2);
    EXPECT_EQ(progress.totalFileCount, 3);
    // rsync's running total is ahead of the files done.
    EXPECT_EQ(progress.completedBytes, 2500);
    EXPECT_EQ(progress.totalBytes, 4000);
    // Deletions as the mirror made them, the one the check did not announce too.
    EXPECT_EQ(progress.completedSummary.deletedFiles, 2);
    ASSERT_TRUE(progress.fraction);
    EXPECT_GT(*progress.fraction, 0.0);
    EXPECT_LT(*progress.fraction, 1.0);

    std::vector<std::string> nothingNew{"sent 1,234 bytes  received 56 bytes"};
    EXPECT_FALSE(counter.count(nothingNew, 2.0));

    counter.markAllCompleted();
    const MirrorProgress done = counter.progress(3.0);
    EXPECT_EQ(done.completedFileCount, 3);
    EXPECT_EQ(done.fraction, 1.0);
    EXPECT_FALSE(done.secondsLeft);
}

TEST(MirrorCounterTest, AMirrorOfNoFilesHasNoFraction)
{
    const TransferSize sizes;
    MirrorCounter counter(SyncPreview{}, sizes);
    EXPECT_FALSE(counter.progress(0).fraction);
    counter.markAllCompleted();
    EXPECT_FALSE(counter.progress(0).fraction);
}

} // namespace
} // namespace vellora

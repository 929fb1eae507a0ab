#include "engine/TimeLeftEstimator.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace vellora {
namespace {

/// A recorded mirror: when each report came and what was done by then.
struct Report {
    double seconds;
    std::int64_t files;
    std::int64_t bytes;
};

struct Timeline {
    std::vector<Report> reports;
    std::int64_t totalFiles = 0;
    std::int64_t totalBytes = 0;
    double end = 0;
};

/// Files copied one after another at `bytesPerSecond` plus `secondsPerFile` each, reported in
/// batches as rsync's lines reach the window: every `batchSeconds`, or as each file ends when 0.
Timeline copying(const std::vector<std::int64_t>& fileBytes, double bytesPerSecond, double secondsPerFile,
    double batchSeconds, double slowerAfter = 1e9)
{
    Timeline timeline;
    double now = 0;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    double nextBatch = batchSeconds;
    for (const std::int64_t size : fileBytes) {
        const double pace = now >= slowerAfter ? bytesPerSecond / 2 : bytesPerSecond;
        now += static_cast<double>(size) / pace + secondsPerFile;
        ++files;
        bytes += size;
        if (batchSeconds == 0 || now >= nextBatch) {
            timeline.reports.push_back({now, files, bytes});
            nextBatch = now + batchSeconds;
        }
    }
    timeline.reports.push_back({now, files, bytes});
    timeline.totalFiles = files;
    timeline.totalBytes = bytes;
    timeline.end = now;
    return timeline;
}

/// The estimates a viewer sees once a second, with the truth beside each.
struct Seen {
    double seconds;
    std::optional<double> estimate;
    double truth;
};

std::vector<Seen> watch(const Timeline& timeline)
{
    TimeLeftEstimator estimator(timeline.totalFiles, timeline.totalBytes);
    std::vector<Seen> seen;
    std::size_t next = 0;
    for (double now = 1; now < timeline.end; now += 1) {
        for (; next < timeline.reports.size() && timeline.reports[next].seconds <= now; ++next)
            estimator.record(
                timeline.reports[next].seconds, timeline.reports[next].files, timeline.reports[next].bytes);
        seen.push_back({now, estimator.secondsLeft(now), timeline.end - now});
    }
    return seen;
}

void expectCloseAndSteady(const std::vector<Seen>& seen, double tolerance, double fromSeconds = 0)
{
    std::optional<double> previous;
    for (const Seen& each : seen) {
        if (!each.estimate || each.seconds < fromSeconds)
            continue;
        EXPECT_NEAR(*each.estimate, each.truth, tolerance) << "at " << each.seconds << " s";
        // A second later the estimate is about a second smaller: it never jumps.
        if (previous) {
            EXPECT_NEAR(*each.estimate, *previous - 1, tolerance / 2) << "at " << each.seconds << " s";
        }
        previous = each.estimate;
    }
    EXPECT_TRUE(previous.has_value()) << "never gave an estimate";
}

TEST(TimeLeftEstimatorTest, ManySmallFiles)
{
    // 20,000 covers and tracks of 40 KB, 3 ms each, reported every 50 ms: about a minute.
    const Timeline timeline = copying(std::vector<std::int64_t>(20'000, 40'000), 20e6, 0.001, 0.05);
    const auto seen = watch(timeline);
    EXPECT_FALSE(seen[3].estimate.has_value()) << "an estimate before five seconds";
    expectCloseAndSteady(seen, 0.1 * timeline.end);
}

TEST(TimeLeftEstimatorTest, AFewLargeFiles)
{
    // Six 1 GB recordings at 100 MB/s, each reported only when it is done, ten seconds apart.
    const Timeline timeline = copying(std::vector<std::int64_t>(6, 1'000'000'000), 100e6, 0, 0);
    const auto seen = watch(timeline);
    EXPECT_FALSE(seen[8].estimate.has_value()) << "an estimate before the first file ended";
    expectCloseAndSteady(seen, 0.1 * timeline.end);
}

TEST(TimeLeftEstimatorTest, LargeAndSmallFilesMixed)
{
    std::vector<std::int64_t> album;
    for (int track = 0; track < 400; ++track) {
        album.push_back(30'000'000);
        album.push_back(track % 10 == 0 ? 2'000'000 : 300);
    }
    const Timeline timeline = copying(album, 80e6, 0.002, 0.05);
    expectCloseAndSteady(watch(timeline), 0.1 * timeline.end);
}

TEST(TimeLeftEstimatorTest, FollowsADriveThatSlowsDown)
{
    // Half the speed after a minute; within half a minute the estimate has followed.
    const Timeline timeline = copying(std::vector<std::int64_t>(6'000, 2'000'000), 100e6, 0, 0.05, 60);
    expectCloseAndSteady(watch(timeline), 0.1 * timeline.end, 90);
}

TEST(TimeLeftEstimatorTest, ProgressIsWeighedByBytesAndFiles)
{
    TimeLeftEstimator estimator(10, 10 * TimeLeftEstimator::kFileCostInBytes);
    EXPECT_EQ(estimator.progress(), 0.0);
    estimator.record(1, 5, 0);
    EXPECT_DOUBLE_EQ(estimator.progress(), 0.25);
    estimator.record(2, 5, 10 * TimeLeftEstimator::kFileCostInBytes);
    EXPECT_DOUBLE_EQ(estimator.progress(), 0.75);
    estimator.record(3, 10, 10 * TimeLeftEstimator::kFileCostInBytes);
    EXPECT_DOUBLE_EQ(estimator.progress(), 1.0);
    EXPECT_EQ(estimator.secondsLeft(5), 0.0);
    EXPECT_EQ(TimeLeftEstimator(0, 0).progress(), 0.0);
}

} // namespace
} // namespace vellora

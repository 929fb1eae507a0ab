/*
 * Checks the count of files whose contents are not on the disk, first with a reader that answers
 * from a map and then with the default reader on real files. The detector joins each listed path
 * to the root, asks the reader about it, and counts the answers that are both regular and
 * dataless.
 */
#include "engine/OnlineOnlyFileDetector.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <map>

namespace vellora {
namespace {

using testing::TemporaryFolder;
namespace fs = std::filesystem;

TEST(OnlineOnlyFileDetectorTest, CountsRegularDatalessFilesOnly)
{
    const std::map<fs::path, OnlineOnlyFileMetadata> files{
        {"/music/A/cloud.flac", {.isRegularFile = true, .isDataless = true}},
        {"/music/A/local.flac", {.isRegularFile = true, .isDataless = false}},
        {"/music/A/folder", {.isRegularFile = false, .isDataless = true}},
    };
    // Records the paths as the detector asks for them, to show how they were joined.
    std::vector<fs::path> asked;
    const OnlineOnlyFileDetector detector([&](const fs::path& path) -> std::optional<OnlineOnlyFileMetadata> {
        asked.push_back(path);
        const auto found = files.find(path);
        // No metadata stands for a file that is gone, which the detector leaves uncounted without
        // failing.
        return found == files.end() ? std::nullopt : std::optional(found->second);
    });

    // The one cloud file is listed three times and counted three times; duplicates are not merged.
    // The local file, the folder and the missing file add nothing.
    EXPECT_EQ(
        detector.countOnlineOnlyFiles(
            {"A/cloud.flac", "/A/cloud.flac/", "A/local.flac", "A/folder", "A/gone.flac", "A/cloud.flac"}, "/music/"),
        3);
    // The second entry had a slash at both ends; they are trimmed before it is joined to the root.
    EXPECT_EQ(asked[1], "/music/A/cloud.flac");
    EXPECT_EQ(detector.countOnlineOnlyFiles({}, "/music/"), 0);
}

TEST(OnlineOnlyFileDetectorTest, DefaultReaderExaminesTheLinkItself)
{
    TemporaryFolder folder;
    testing::writeFile(folder.path() / "local.flac", "data");
    fs::create_symlink(folder.path() / "local.flac", folder.path() / "link.flac");
    folder.makeFolder("Album");

    const auto file = OnlineOnlyFileDetector::defaultMetadataReader(folder.path() / "local.flac");
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, (OnlineOnlyFileMetadata{.isRegularFile = true, .isDataless = false}));
    // The link points at a regular file, so following it would give true here.
    EXPECT_FALSE(OnlineOnlyFileDetector::defaultMetadataReader(folder.path() / "link.flac")->isRegularFile);
    EXPECT_FALSE(OnlineOnlyFileDetector::defaultMetadataReader(folder.path() / "Album")->isRegularFile);
    EXPECT_FALSE(OnlineOnlyFileDetector::defaultMetadataReader(folder.path() / "gone.flac"));
    // Linux has no dataless flag, so nothing on a local disk counts.
    EXPECT_EQ(
        OnlineOnlyFileDetector().countOnlineOnlyFiles({"local.flac", "link.flac", "Album"}, folder.path().string()), 0);
}

} // namespace
} // namespace vellora

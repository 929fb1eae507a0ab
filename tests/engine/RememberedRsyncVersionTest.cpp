#include "engine/RememberedRsyncVersion.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace vellora {
namespace {

namespace fs = std::filesystem;
using namespace testing;

/// A version read that counts itself and names the read it was.
struct CountedRead {
    int reads = 0;

    RsyncVersionInfo operator()()
    {
        ++reads;
        return RsyncVersionInfo{.version = {}, .displayLine = "read " + std::to_string(reads), .supportsIconv = true};
    }
};

TEST(RememberedRsyncVersionTest, IsReadAgainOnlyWhenTheExecutableChanges)
{
    TemporaryFolder folder;
    const fs::path rsync = folder.path() / "rsync";
    writeFile(rsync, "version 1");
    CountedRead read;
    const auto ask = [&] { return rememberedRsyncVersion(rsync, [&] { return read(); }).displayLine; };
    EXPECT_EQ(ask(), "read 1");
    EXPECT_EQ(ask(), "read 1");

    fs::last_write_time(rsync, fs::last_write_time(rsync) + std::chrono::seconds(1));
    EXPECT_EQ(ask(), "read 2") << "changed in place";

    const fs::path replacement = folder.path() / "new rsync";
    writeFile(replacement, "version 2");
    fs::rename(replacement, rsync);
    EXPECT_EQ(ask(), "read 3") << "replaced, as a package upgrade does";
    EXPECT_EQ(ask(), "read 3");

    const fs::path other = folder.path() / "other rsync";
    writeFile(other, "version 2");
    EXPECT_EQ(rememberedRsyncVersion(other, [&] { return read(); }).displayLine, "read 4") << "another path";
}

TEST(RememberedRsyncVersionTest, AFailedReadIsNotRemembered)
{
    TemporaryFolder folder;
    const fs::path rsync = folder.path() / "rsync";
    writeFile(rsync, "version 1");
    EXPECT_THROW(rememberedRsyncVersion(rsync, []() -> RsyncVersionInfo { throw std::runtime_error("no"); }),
        std::runtime_error);
    CountedRead read;
    EXPECT_EQ(rememberedRsyncVersion(rsync, [&] { return read(); }).displayLine, "read 1");
    EXPECT_EQ(read.reads, 1);
}

} // namespace
} // namespace vellora

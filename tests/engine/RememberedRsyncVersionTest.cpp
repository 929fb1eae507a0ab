/*
 * Checks that an rsync executable's version is read once and then remembered, first within the
 * process and then in a record file that a later process can use. A counting reader puts its own
 * number into the display line, so the text returned shows which read it came from. Memory is tied
 * to the path and state of the executable, and a failed read or an unusable record leads to a
 * fresh read. The tests with a record drive out the process's memory by asking for a second
 * executable.
 */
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
        return RsyncVersionInfo{
            .version = {3, 2, 6}, .displayLine = "read " + std::to_string(reads), .supportsIconv = true};
    }
};

TEST(RememberedRsyncVersionTest, IsReadAgainOnlyWhenTheExecutableChanges)
{
    TemporaryFolder folder;
    const fs::path rsync = folder.path() / "rsync";
    writeFile(rsync, "version 1");
    CountedRead read;
    // The reader is wrapped in a lambda that refers to the one counter, so the count is kept
    // however the callable is passed on.
    const auto ask = [&] { return rememberedRsyncVersion(rsync, [&] { return read(); }).displayLine; };
    EXPECT_EQ(ask(), "read 1");
    EXPECT_EQ(ask(), "read 1");

    // The contents stay the same and only the modification time moves, which is enough to count as
    // a change.
    fs::last_write_time(rsync, fs::last_write_time(rsync) + std::chrono::seconds(1));
    EXPECT_EQ(ask(), "read 2") << "changed in place";

    // The new file is written elsewhere and renamed over the old one, so the path stays while the
    // file behind it is another.
    const fs::path replacement = folder.path() / "new rsync";
    writeFile(replacement, "version 2");
    fs::rename(replacement, rsync);
    EXPECT_EQ(ask(), "read 3") << "replaced, as a package upgrade does";
    EXPECT_EQ(ask(), "read 3");

    // This file has the same contents as the replacement, so only its path sets it apart.
    const fs::path other = folder.path() / "other rsync";
    writeFile(other, "version 2");
    EXPECT_EQ(rememberedRsyncVersion(other, [&] { return read(); }).displayLine, "read 4") << "another path";
}

TEST(RememberedRsyncVersionTest, AFailedReadIsNotRemembered)
{
    TemporaryFolder folder;
    const fs::path rsync = folder.path() / "rsync";
    writeFile(rsync, "version 1");
    // The exception reaches the caller. Had anything been kept from this attempt, the counting
    // reader below would not be called.
    EXPECT_THROW(rememberedRsyncVersion(rsync, []() -> RsyncVersionInfo { throw std::runtime_error("no"); }),
        std::runtime_error);
    CountedRead read;
    EXPECT_EQ(rememberedRsyncVersion(rsync, [&] { return read(); }).displayLine, "read 1");
    EXPECT_EQ(read.reads, 1);
}

// Each command line is a process of its own: the next one finds the version in the record. (The
// process remembers one executable, so asking for another makes it forget the first.)
TEST(RememberedRsyncVersionTest, TheNextProcessFindsTheVersionInTheRecord)
{
    TemporaryFolder folder;
    const fs::path rsync = folder.path() / "rsync";
    const fs::path other = folder.path() / "other rsync";
    writeFile(rsync, "version 1");
    writeFile(other, "version 2");
    // The cache folder doesn't exist yet; storing the record has to create it.
    const fs::path record = folder.path() / "cache/rsync-version";
    CountedRead read;
    const auto ask = [&](const fs::path& executable, const fs::path& recordFile) {
        return rememberedRsyncVersion(
            executable, [&] { return read(); }, recordFile)
            .displayLine;
    };
    // Uses a record of its own, so that it doesn't overwrite the one under test. Its first call is
    // a real read, number 2; later calls find that record and add none to the count.
    const auto forget = [&] { ask(other, folder.path() / "other record"); };

    EXPECT_EQ(ask(rsync, record), "read 1");
    forget();
    const RsyncVersionInfo recorded{.version = {3, 2, 6}, .displayLine = "read 1", .supportsIconv = true};
    // The whole value is compared, so the version numbers and the iconv flag must survive the
    // record as well as the display line.
    EXPECT_EQ(rememberedRsyncVersion(
                  rsync, [&] { return read(); }, record),
        recorded)
        << "from the record";
    EXPECT_EQ(read.reads, 2) << "one read each, no more";

    // Here the process's memory is driven out too, so the outdated record alone has to be
    // recognized by the changed time.
    fs::last_write_time(rsync, fs::last_write_time(rsync) + std::chrono::seconds(1));
    forget();
    EXPECT_EQ(ask(rsync, record), "read 3") << "the record is of the file before it changed";
    forget();
    EXPECT_EQ(ask(rsync, record), "read 3") << "and was written again";

    for (const std::string damage : {"", "vellora-sync rsync version record 1\n", "garbage\n"}) {
        // Everything from the version numbers on is replaced: by nothing, by a header-like line or
        // by garbage. What precedes them is left intact, so the record still fits the executable
        // and only its version part is unreadable. The rewrite at the end of each pass gives the
        // next one a whole record to damage.
        writeFile(record, readFile(record).substr(0, readFile(record).find("3 2 6")) + damage);
        forget();
        const int before = read.reads;
        EXPECT_EQ(ask(rsync, record), "read " + std::to_string(before + 1)) << "a damaged record is read again";
        forget();
        EXPECT_EQ(ask(rsync, record), "read " + std::to_string(before + 1)) << "and written again";
    }
}

TEST(RememberedRsyncVersionTest, ARecordThatCannotBeWrittenChangesNothing)
{
    TemporaryFolder folder;
    const fs::path rsync = folder.path() / "rsync";
    writeFile(rsync, "version 1");
    // A regular file where a folder is needed makes the record's path impossible to create.
    writeFile(folder.path() / "a file", "not a folder");
    CountedRead read;
    EXPECT_EQ(rememberedRsyncVersion(
                  rsync, [&] { return read(); }, folder.path() / "a file/rsync-version")
                  .displayLine,
        "read 1");
    // The second answer comes from the process's memory, which works although no record could be
    // stored.
    EXPECT_EQ(rememberedRsyncVersion(
                  rsync, [&] { return read(); }, folder.path() / "a file/rsync-version")
                  .displayLine,
        "read 1");
    EXPECT_EQ(read.reads, 1);
}

} // namespace
} // namespace vellora

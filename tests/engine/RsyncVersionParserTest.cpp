/*
 * Checks that the text of rsync --version yields a version, the line it was found on and whether
 * iconv is supported, or nothing when no usable version is there. A table feeds made-up banners
 * through one comparison, including very long and broken ones. The last test runs the packaged
 * rsync through a shell and parses what it really prints, so the table and the actual format
 * cannot drift apart unnoticed.
 */
#include "engine/RsyncVersionParser.h"

#include "RowName.h"
#include "engine/BundledRsync.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>

namespace vellora {
namespace {

struct BannerCase {
    const char* name;
    std::string text;
    // Empty when parse must refuse the text; otherwise all three fields are compared.
    std::optional<RsyncVersionInfo> expected;

    friend void PrintTo(const BannerCase& row, std::ostream* out) { *out << row.name; }
};

RsyncVersionInfo versionInfo(RsyncVersion version, std::string line, bool iconv)
{
    return RsyncVersionInfo{.version = version, .displayLine = std::move(line), .supportsIconv = iconv};
}

// Shared start of the longer banners. It holds no Capabilities heading, so rows using it alone
// expect no iconv.
const std::string kHead = "rsync  version  3.4.1  protocol version 32\nCopyright (C) 1996-2025 by Andrew Tridgell.\n";

class RsyncVersionParserTest : public ::testing::TestWithParam<BannerCase> { };

// iconv counts only as a whole entry of the comma-separated list under Capabilities, in either
// letter case. "no iconv" and "iconv:" are other entries, a blank line does not end the section,
// and the next heading does.
TEST_P(RsyncVersionParserTest, ReadsVersionAndIconv)
{
    EXPECT_EQ(RsyncVersionParser::parse(GetParam().text), GetParam().expected);
}

// The first line with a three-part version decides. If a number there overflows, the result is
// nothing, even with a good line below; an over-long line, by contrast, is skipped and the next
// one is used. displayLine keeps its blanks but loses the line ending. In the last row the literal
// is closed before Capabilities because C is a hex digit and would be drawn into the escape in
// front of it.
INSTANTIATE_TEST_SUITE_P(Cases, RsyncVersionParserTest,
    ::testing::Values(
        BannerCase{"wideSpacing", kHead, versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", false)},
        BannerCase{"displayLineUntrimmed", "\n\n  rsync version 3.2.7 protocol version 31  \r\n",
            versionInfo({3, 2, 7}, "  rsync version 3.2.7 protocol version 31  ", false)},
        BannerCase{"noPatchNumber", "rsync version 3.2 protocol version 31\nrsync  version 2.6\n", std::nullopt},
        BannerCase{"notABanner", "bash: rsync: command not found\n", std::nullopt},
        BannerCase{"empty", "", std::nullopt}, BannerCase{"wrongCase", "Rsync version 3.2.7\n", std::nullopt},
        BannerCase{"firstMatchingLineWins", "rsync version 3.1.0\nrsync version 3.2.7\n",
            versionInfo({3, 1, 0}, "rsync version 3.1.0", false)},
        BannerCase{"numberBeyondRange", "rsync version 3.99999999999999999999.1\nrsync version 3.2.7\n", std::nullopt},
        BannerCase{"iconvFifthOfSevenOnSecondLine",
            kHead
                + "Capabilities:\n    64-bit files, 64-bit inums, 64-bit timestamps,\n"
                  "    socketpairs, symlinks, symtimes, hardlinks, iconv, ACLs, xattrs,\nOptimizations:\n    "
                  "SIMD-roll\n",
            versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", true)},
        BannerCase{"iconvNegated", kHead + "Capabilities:\n    symlinks, no iconv, ACLs\nOptimizations:\n",
            versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", false)},
        BannerCase{"iconvUnderNextHeading", kHead + "Capabilities:\n    symlinks, ACLs\nOptimizations:\n    iconv\n",
            versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", false)},
        BannerCase{"iconvUpperCase", kHead + "Capabilities:\n\tsymlinks, ICONV\n",
            versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", true)},
        BannerCase{"iconvAfterBlankLine", kHead + "  Capabilities:  \n\n    iconv\n",
            versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", true)},
        BannerCase{"headingOnlyWithoutComma", kHead + "Capabilities:\n    symlinks, iconv:\n",
            versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", false)},
        BannerCase{"noCapabilitiesSection", kHead + "    iconv\n",
            versionInfo({3, 4, 1}, "rsync  version  3.4.1  protocol version 32", false)},
        // A broken or hostile login shell: once crashed the client through a recursive regex.
        BannerCase{"blanksWithoutEnd", "rsync" + std::string(100'000, ' '), std::nullopt},
        BannerCase{"digitsWithoutEnd", "rsync version 3.2." + std::string(100'000, '7'), std::nullopt},
        BannerCase{"overLongLineIsPassedOver",
            "rsync version 3.2.7" + std::string(5'000, ' ') + "\nrsync version 3.1.0\n",
            versionInfo({3, 1, 0}, "rsync version 3.1.0", false)},
        BannerCase{"laterOccurrenceOnTheLine", "rsync: rsync version 3.2.7",
            versionInfo({3, 2, 7}, "rsync: rsync version 3.2.7", false)},
        BannerCase{"unicodeLineSeparators",
            "rsync version 3.2.7\xE2\x80\xA8"
            "Capabilities:\xC2\x85 iconv\x0B",
            versionInfo({3, 2, 7}, "rsync version 3.2.7", true)}),
    testing::RowName());

// Runs the command through the shell and collects its standard output. The exit status is dropped,
// and a pipe that cannot be opened gives an empty string, so callers have to judge by the text.
std::string outputOf(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    // Appends exactly the count read, as the buffer is not null-terminated. Zero ends the loop at
    // end of file and on a read error alike.
    for (std::size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), read);
    ::pclose(pipe);
    return output;
}

TEST(RsyncVersionParserRealBannerTest, ReadsThePackagedRsync)
{
    const auto rsync = BundledRsync::executablePath();
    // Has to be an ASSERT: the path is dereferenced next, and EXPECT would carry on into an empty
    // optional.
    ASSERT_TRUE(rsync) << "the build links rsync next to every executable";
    // The quotes keep a path with spaces as one word for the shell. Error output is joined in so
    // that a failed start shows up in the messages below.
    const std::string banner = outputOf("'" + rsync->string() + "' --version 2>&1");
    const auto parsed = RsyncVersionParser::parse(banner);
    ASSERT_TRUE(parsed) << banner;
    EXPECT_TRUE(parsed->displayLine.starts_with("rsync  version ")) << parsed->displayLine;
    // Ties the two fields together: the parsed numbers, written out again, must occur in the line
    // they came from.
    EXPECT_NE(parsed->displayLine.find(parsed->version.toString()), std::string::npos);
    EXPECT_TRUE(parsed->supportsIconv) << banner;
    EXPECT_GE(parsed->version, (RsyncVersion{3, 2, 6})) << "the application needs rsync 3.2.6 or newer";
}

} // namespace
} // namespace vellora

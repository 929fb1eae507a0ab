/*
 * Checks the wording of the status lines for the local rsync and for the server's. The local cases
 * run as a table: judging() gets a made-up version record, and the row holds the text and whether
 * it is a problem. The remote ones are compared directly, with the server's name in the text and
 * the reason for a failure in help().
 */
#include "sync/RsyncStatus.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

RsyncVersionInfo rsyncInfo(RsyncVersion version, bool iconv)
{
    // Laid out like rsync's own version line, double spaces included, as the status of an accepted
    // version repeats it unchanged.
    return RsyncVersionInfo{version, "rsync  version " + version.toString() + "  protocol version 31", iconv};
}

struct LocalCase {
    std::string name;
    LocalRsyncStatus status;
    std::string text;
    bool isProblem;
    // GoogleTest finds this through the argument's type, so a failing row is reported by name and
    // not as raw bytes.
    friend void PrintTo(const LocalCase& row, std::ostream* out) { *out << row.name; }
};

class LocalRsyncStatusTest : public ::testing::TestWithParam<LocalCase> { };

TEST_P(LocalRsyncStatusTest, FollowsTheRequirements)
{
    EXPECT_EQ(GetParam().status.text(), GetParam().text);
    EXPECT_EQ(GetParam().status.isProblem(), GetParam().isProblem);
}

// 3.2.6 itself is accepted. 3.2.3 without iconv falls short on both counts but the text names the
// version alone, so the version is judged before iconv.
INSTANTIATE_TEST_SUITE_P(Cases, LocalRsyncStatusTest,
    ::testing::Values(LocalCase{"recentWithIconv", LocalRsyncStatus::judging(rsyncInfo({3, 2, 6}, true)),
                          "Local   rsync  version 3.2.6  protocol version 31", false},
        LocalCase{"tooOldWithIconv", LocalRsyncStatus::judging(rsyncInfo({3, 2, 5}, true)),
            "Local   rsync 3.2.5 \u2014 requires 3.2.6 or newer", true},
        LocalCase{"tooOld", LocalRsyncStatus::judging(rsyncInfo({3, 2, 3}, false)),
            "Local   rsync 3.2.3 \u2014 requires 3.2.6 or newer", true},
        LocalCase{"withoutIconv", LocalRsyncStatus::judging(rsyncInfo({3, 2, 7}, false)),
            "Local   rsync 3.2.7 \u2014 iconv support required", true},
        LocalCase{"checking", LocalRsyncStatus::checking(), "Local   detecting external rsync\u2026", false},
        LocalCase{"unavailable", LocalRsyncStatus::unavailable(), "Local   rsync not available", true}),
    testing::RowName());

TEST(RemoteRsyncStatusTest, NamesTheServerAndSaysWhyItFailed)
{
    EXPECT_EQ(RemoteRsyncStatus::checking("NAS").text(), "Remote  detecting rsync\u2026 \u00B7 NAS");
    EXPECT_EQ(RemoteRsyncStatus::available("NAS", rsyncInfo({3, 2, 7}, true)).text(),
        "Remote  rsync  version 3.2.7  protocol version 31 \u00B7 NAS");
    const auto failed = RemoteRsyncStatus::failed("NAS", "Could not reach the server.");
    EXPECT_EQ(failed.text(), "Remote  rsync unavailable \u00B7 NAS");
    EXPECT_EQ(failed.help(), "Could not reach the server.");
    EXPECT_EQ(RemoteRsyncStatus::notApplicable().text(), std::nullopt);
    EXPECT_EQ(RemoteRsyncStatus::notApplicable().help(), "The selected remote destination uses this rsync executable.");
}

} // namespace
} // namespace vellora

/*
 * Hands version facts to the requirement check and compares the reason it throws, if any, with the
 * one the row expects. The check returns quietly when an rsync will do, so one try block covers
 * both outcomes.
 */
#include "engine/RsyncRequirements.h"

#include "engine/SyncEngineError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using E = SyncEngineError;

struct RequirementCase {
    RsyncVersion version;
    bool supportsIconv;
    const char* location;
    RsyncVersion minimum;
    // Empty when the row's rsync must be accepted.
    std::optional<E::Reason> expected;
};

class RsyncRequirementsTest : public ::testing::TestWithParam<RequirementCase> { };

TEST_P(RsyncRequirementsTest, JudgesVersionBeforeIconv)
{
    const RequirementCase& row = GetParam();
    const RsyncVersionInfo info{
        .version = row.version, .displayLine = "rsync version", .supportsIconv = row.supportsIconv};
    try {
        RsyncRequirements::validateRequirements(info, row.location, row.minimum);
        // Reached only when nothing was thrown, so a row that expects a reason fails here.
        EXPECT_FALSE(row.expected) << "accepted " << row.version.toString();
    } catch (const SyncEngineError& error) {
        // Ends the test before the dereference below if an acceptable rsync was refused.
        ASSERT_TRUE(row.expected) << error.message();
        EXPECT_EQ(error.reason(), *row.expected);
    }
}

constexpr auto kLocal = RsyncRequirements::minimumLocalVersion;
constexpr auto kRemote = RsyncRequirements::minimumRemoteVersion;

// The minimum itself passes (3.2.6) and one patch below it fails (3.2.5). Version 2.6.9 without
// iconv is reported as too old, 4.0.0 without it as lacking iconv.
INSTANTIATE_TEST_SUITE_P(Cases, RsyncRequirementsTest,
    ::testing::Values(RequirementCase{{3, 2, 6}, true, "local", kLocal, std::nullopt},
        RequirementCase{{3, 4, 1}, true, "local", kLocal, std::nullopt},
        RequirementCase{{3, 2, 5}, true, "local", kLocal, E::RsyncTooOld{"local", {3, 2, 5}, {3, 2, 6}}},
        RequirementCase{{3, 1, 0}, true, "remote", kRemote, std::nullopt},
        RequirementCase{{2, 6, 9}, true, "remote", kRemote, E::RsyncTooOld{"remote", {2, 6, 9}, {3, 1, 0}}},
        RequirementCase{{2, 6, 9}, false, "remote", kRemote, E::RsyncTooOld{"remote", {2, 6, 9}, {3, 1, 0}}},
        RequirementCase{{4, 0, 0}, false, "local", kLocal, E::RsyncMissingIconv{"local"}}));

} // namespace
} // namespace vellora

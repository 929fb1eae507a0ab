/*
 * Checks that versions compare part by part as numbers and print with dots.
 */
#include "engine/RsyncVersion.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(RsyncVersionTest, OrdersNumericallyByMajorMinorPatch)
{
    // As text "3.10.0" would sort before "3.2.6"; as numbers 10 is greater than 2.
    EXPECT_LT((RsyncVersion{3, 2, 6}), (RsyncVersion{3, 10, 0}));
    EXPECT_GT((RsyncVersion{3, 2, 6}), (RsyncVersion{3, 2, 5}));
    EXPECT_GT((RsyncVersion{4, 0, 0}), (RsyncVersion{3, 99, 99}));
    EXPECT_EQ((RsyncVersion{3, 2, 6}), (RsyncVersion{3, 2, 6}));
    EXPECT_NE((RsyncVersion{3, 2, 6}), (RsyncVersion{3, 2, 7}));
}

TEST(RsyncVersionTest, PrintsAsDottedNumbers)
{
    EXPECT_EQ((RsyncVersion{3, 2, 6}).toString(), "3.2.6");
    EXPECT_EQ((RsyncVersion{10, 0, 12}).toString(), "10.0.12");
}

} // namespace
} // namespace vellora

/*
 * Checks that Uuid reads the hyphenated form in either case, writes it in upper case, refuses
 * malformed text and generates distinct identifiers.
 */
#include "platform/text/Uuid.h"

#include <gtest/gtest.h>
#include <set>

namespace vellora {
namespace {

TEST(UuidTest, ReadsEitherCaseAndWritesUpperCase)
{
    const auto lower = Uuid::fromString("0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    const auto upper = Uuid::fromString("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->toString(), "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(lower->bytes()[0], 0x0A);
    EXPECT_EQ(lower->bytes()[15], 0x89);
}

class MalformedUuidTest : public ::testing::TestWithParam<const char*> { };

TEST_P(MalformedUuidTest, IsRefused)
{
    EXPECT_FALSE(Uuid::fromString(GetParam()));
}

// In order: empty, no hyphens, a digit short, a digit too many, a letter that is no hex digit, a
// wrong separator, then a brace and a blank that keep the length right at 36.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedUuidTest,
    ::testing::Values("", "0A1B2C3D4E5F6789ABCDEF0123456789", "0A1B2C3D-4E5F-6789-ABCD-EF012345678",
        "0A1B2C3D-4E5F-6789-ABCD-EF01234567890", "0A1B2C3D-4E5F-6789-ABCD-EF012345678G",
        "0A1B2C3D_4E5F-6789-ABCD-EF0123456789", "{A1B2C3D-4E5F-6789-ABCD-EF0123456789",
        " 0A1B2C3D-4E5F-6789-ABCD-EF012345678"));

TEST(UuidTest, GeneratedIdentifiersAreVersionFourAndDistinct)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::generate();
        // The upper half of byte 6 is the version, the top two bits of byte 8 the variant, binary
        // 10.
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        EXPECT_EQ(Uuid::fromString(id.toString()), id);
        seen.insert(id);
    }
    // The set drops duplicates, so one repeated identifier would leave 999.
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
} // namespace vellora

/*
 * Checks formatByteCount() against a table of sizes and texts, with units in steps of 1000 and one
 * decimal from KB upwards.
 */
#include "platform/text/ByteCount.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

struct ByteCase {
    std::int64_t bytes;
    const char* text;

    // Names a failing row by its size, where gtest would otherwise dump the struct's raw bytes.
    friend void PrintTo(const ByteCase& row, std::ostream* out) { *out << row.bytes; }
};

class ByteCountTest : public ::testing::TestWithParam<ByteCase> { };

TEST_P(ByteCountTest, ReadsAsAFileManagerShowsIt)
{
    EXPECT_EQ(formatByteCount(GetParam().bytes), GetParam().text);
}

// 999'949 is 999.949 KB and rounds to 999.9; 999'950 would round to 1000.0 KB, so it moves up to
// 1.0 MB.
INSTANTIATE_TEST_SUITE_P(Cases, ByteCountTest,
    ::testing::Values(ByteCase{0, "0 bytes"}, ByteCase{1, "1 byte"}, ByteCase{999, "999 bytes"},
        ByteCase{1000, "1.0 KB"}, ByteCase{1536, "1.5 KB"}, ByteCase{999'949, "999.9 KB"}, ByteCase{999'950, "1.0 MB"},
        ByteCase{12'400'000'000, "12.4 GB"}, ByteCase{8'149'999'999, "8.1 GB"}, ByteCase{3'000'000'000'000, "3.0 TB"},
        ByteCase{INT64_MAX, "9.2 EB"}, ByteCase{-2'500'000, "-2.5 MB"}));

} // namespace
} // namespace vellora

/*
 * Feeds Utf8Decoder text in pieces: a character split between them comes out whole once its last
 * byte arrives, and invalid bytes become U+FFFD. The last case covers the helpers trimmed() and
 * decodedOutput().
 */
#include "platform/text/Utf8Decoder.h"

#include "platform/text/Text.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(Utf8DecoderTest, CompletesACharacterSplitBetweenPieces)
{
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.decode("caf\xC3"), "caf");
    // A9 completes the C3 held back before; E2 82 is held back in turn until AC arrives.
    EXPECT_EQ(decoder.decode("\xA9 \xE2\x82"), "\xC3\xA9 ");
    EXPECT_EQ(decoder.decode("\xAC!"), "\xE2\x82\xAC!");
    EXPECT_EQ(decoder.finish(), "");
}

TEST(Utf8DecoderTest, ReplacesInvalidSequences)
{
    constexpr const char* kReplacement = "\xEF\xBF\xBD";
    Utf8Decoder decoder;
    // Split in two, since a "b" right after \xFF would be read as part of the escape.
    EXPECT_EQ(decoder.decode("a\xFF"
                             "b"),
        std::string("a") + kReplacement + "b");
    EXPECT_EQ(decoder.decode("\xC0\xAF"), std::string(kReplacement) + kReplacement); // overlong "/"
    EXPECT_EQ(decoder.decode("\xED\xA0\x80"), std::string(kReplacement) + kReplacement + kReplacement); // surrogate
    EXPECT_EQ(decoder.decode("\xC3(x"), std::string(kReplacement) + "(x");
    EXPECT_EQ(decoder.decode("end\xF0\x9F"), "end");
    // The two bytes still waiting become one replacement, not two.
    EXPECT_EQ(decoder.finish(), kReplacement);
}

TEST(TextTest, TrimsWhiteSpaceAndLineEnds)
{
    EXPECT_EQ(trimmed(" \t\r\n rsync error \n\n"), "rsync error");
    EXPECT_EQ(trimmed("\n \n"), "");
    EXPECT_EQ(decodedOutput("ok\xC3"), "ok\xEF\xBF\xBD");
}

} // namespace
} // namespace vellora

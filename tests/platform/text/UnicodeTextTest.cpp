/*
 * Checks the UTF-8 and character functions of UnicodeText: validity, decoding, lower case,
 * comparison without case, classes and trimming. Other characters than ASCII are written as
 * escapes, so the results do not hang on the encoding of the source.
 */
#include "platform/text/UnicodeText.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(UnicodeTextTest, ValidUtf8)
{
    for (const char* text : {"", "plain", "Bj\xC3\xB6rk", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(UnicodeText::isValid(text)) << text;
    // In order: two overlong forms, a surrogate, a value just above U+10FFFF, a lead byte that is
    // never valid, a lone continuation byte and two sequences cut short.
    for (const char* text : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80",
             "\xC3", "a\xE2\x82"})
        EXPECT_FALSE(UnicodeText::isValid(text)) << text;
    // Truncated means that more bytes could still complete it: E2 82 lacks one, while "(" can
    // never follow E2.
    EXPECT_TRUE(UnicodeText::sequenceAt("a\xE2\x82", 1).truncated);
    EXPECT_FALSE(UnicodeText::sequenceAt("a\xE2(", 1).truncated);
    EXPECT_EQ(UnicodeText::decode("\xF0\x9F\x8E\xB5"), std::u32string(1, U'\U0001F3B5'));
}

TEST(UnicodeTextTest, CaseAndClassesIndependentOfTheLocale)
{
    EXPECT_EQ(UnicodeText::lowercased("MUSICBRAINZ \xC3\x84LBUM \xCE\xA3"), "musicbrainz \xC3\xa4lbum \xCF\x83");
    EXPECT_TRUE(UnicodeText::equalIgnoringCase("\xC3\x84rzte", "\xC3\xA4RZTE"));
    EXPECT_FALSE(UnicodeText::equalIgnoringCase("\xC3\x84rzte", "Arzte"));
    EXPECT_FALSE(UnicodeText::equalIgnoringCase("a\xFF", "a\xFE")) << "bytes that are not UTF-8 compare as they are";
    // Plain ASCII takes a shorter way to the same answers.
    EXPECT_EQ(UnicodeText::lowercased("MusicBrainz_Album-ID@[Z]"), "musicbrainz_album-id@[z]");
    EXPECT_TRUE(UnicodeText::equalIgnoringCase("89AD4AC3-39F7", "89ad4ac3-39f7"));
    EXPECT_FALSE(UnicodeText::equalIgnoringCase("89AD4AC3-39F7", "89ad4ac3-39f8"));
    EXPECT_FALSE(UnicodeText::equalIgnoringCase("abc", "abcd"));
    // These two differ by 0x20, just as "A" and "a" do, so ignoring that bit alone would make them
    // equal.
    EXPECT_FALSE(UnicodeText::equalIgnoringCase("[", "{")) << "only letters have a case";
    EXPECT_TRUE(UnicodeText::isAlphanumeric(U'\u00E9'));
    EXPECT_TRUE(UnicodeText::isAlphanumeric(U'\u0661')); // Arabic-Indic digit one
    EXPECT_FALSE(UnicodeText::isAlphanumeric(U'_'));
    // The blank before the title is no control character, so it stays and ends the trimming at the
    // front.
    EXPECT_EQ(UnicodeText::encode(UnicodeText::trimmedOfControls(U"\uFEFF\u0001 title\u200B\n")), " title");
}

} // namespace
} // namespace vellora

/*
 * Walks UTF-8 text sequence by sequence, turns it into code points and back, and answers questions
 * of letter case and character class on those code points. The byte rules live in sequenceAt, on
 * which validation and both decoders rest, so they agree on what is valid. Case and class lookups
 * share one locale object made on first use; without it they still work for ASCII. Text operations
 * decode, work on code points and encode again, with shortcuts for text that is plain ASCII.
 */
#include "UnicodeText.h"

#include <algorithm>
#include <array>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not in <clocale>
#include <utility>
#include <wctype.h> // NOLINT(modernize-deprecated-headers): towlower_l likewise

namespace vellora::UnicodeText {

namespace {

bool isAscii(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass this comparison without
    // the cast.
    return static_cast<unsigned char>(c) < 0x80;
}

char asciiLowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

/// C.UTF-8 carries Unicode's character classes and case mappings, whatever the user's locale.
locale_t unicodeLocale()
{
    // Made once and kept for the life of the process. newlocale returns null where the system has
    // no such locale, so callers test the result before passing it on.
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/// The length of the sequence a lead byte starts, or 0 when it starts none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; 0x80 to
    // 0xBF are continuation bytes and start nothing.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    // 0xF5 and above would encode values past U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

/// Rejects overlong forms, surrogates and code points past U+10FFFF, which the lead byte
/// alone cannot tell.
bool isValidSecondByte(unsigned char lead, unsigned char second)
{
    switch (lead) {
    // E0 80 80 would spell U+0000 in three bytes; three-byte forms begin at U+0800, which is E0 A0
    // 80.
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    // ED A0 80 would be U+D800, the first surrogate, so the second byte stops at 0x9F.
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return isContinuation(second);
    }
}

/// The length of the valid sequence at `position` (0 when there is none) and its code point.
std::size_t decodeAt(std::string_view text, std::size_t position, char32_t& codePoint)
{
    // Checking the whole sequence first keeps the reads below inside the text; codePoint is left
    // untouched when the answer is 0.
    const std::size_t length = sequenceAt(text, position).length;
    if (length == 0)
        return 0;
    const auto lead = static_cast<unsigned char>(text[position]);
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives 3, then (3 << 6) | 0x29, which is U+00E9.
    codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[position + i]) & 0x3Fu);
    return length;
}

// Format characters (Cf) of Unicode 15, as ranges.
constexpr std::array<std::pair<char32_t, char32_t>, 21> kFormatCharacters{{
    {0x00AD, 0x00AD},
    {0x0600, 0x0605},
    {0x061C, 0x061C},
    {0x06DD, 0x06DD},
    {0x070F, 0x070F},
    {0x0890, 0x0891},
    {0x08E2, 0x08E2},
    {0x180E, 0x180E},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x2064},
    {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD},
    {0x110CD, 0x110CD},
    {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

} // namespace

// The position must lie inside the text, since its byte is read unchecked. A caller reading a
// stream can tell a cut sequence from a broken one: E2 82 at the end is truncated, while E2 41 is
// invalid.
Sequence sequenceAt(std::string_view text, std::size_t position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    const std::size_t length = sequenceLength(lead);
    if (length <= 1)
        return {length, false};
    for (std::size_t i = 1; i < length; ++i) {
        // Tested before the byte is read, and only after the earlier bytes have passed, so
        // truncated means valid so far.
        if (position + i == text.size())
            return {0, true};
        const auto byte = static_cast<unsigned char>(text[position + i]);
        if (i == 1 ? !isValidSecondByte(lead, byte) : !isContinuation(byte))
            return {0, false};
    }
    return {length, false};
}

bool isValid(std::string_view text)
{
    for (std::size_t position = 0; position < text.size();) {
        if (static_cast<unsigned char>(text[position]) < 0x80) {
            ++position;
            continue;
        }
        const std::size_t length = sequenceAt(text, position).length;
        if (length == 0)
            return false;
        position += length;
    }
    return true;
}

std::optional<std::u32string> decode(std::string_view text)
{
    if (!isValid(text))
        return std::nullopt;
    return decodeLeniently(text); // the same code points, for valid text
}

std::u32string decodeLeniently(std::string_view text)
{
    std::u32string result;
    // Each code point takes at least one byte, so this is enough for any input.
    result.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeAt(text, position, codePoint);
        if (length == 0) {
            // Only the one byte is consumed, so decoding picks up again at the next: E2 41 becomes
            // U+F00E2 followed by "A".
            result.push_back(0xF0000 + static_cast<unsigned char>(text[position]));
            ++position;
        } else {
            result.push_back(codePoint);
            position += length;
        }
    }
    return result;
}

std::string encode(std::u32string_view codePoints)
{
    std::string text;
    text.reserve(codePoints.size());
    for (const char32_t c : codePoints) {
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+20AC takes this branch: 0x2, 0x02 and 0x2C from its three bit groups give E2 82
            // AC.
            text.push_back(static_cast<char>(0xE0 | (c >> 12)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (c >> 18)));
            text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// Maps each code point to exactly one other, so the length stays the same; without the locale,
// letters outside ASCII are left as they are.
std::u32string lowercased(std::u32string_view codePoints)
{
    std::u32string result(codePoints);
    const locale_t locale = unicodeLocale();
    for (char32_t& c : result) {
        if (c < 0x80)
            c = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        else if (locale)
            c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale));
    }
    return result;
}

std::string lowercased(std::string_view text)
{
    // Tag keys and identifiers are almost always ASCII, and tens of thousands are lowered per run.
    if (std::ranges::all_of(text, isAscii)) {
        std::string lowered(text);
        std::ranges::transform(lowered, lowered.begin(), asciiLowered);
        return lowered;
    }
    return encode(lowercased(decodeLeniently(text)));
}

char32_t foldCase(char32_t codePoint)
{
    const locale_t locale = unicodeLocale();
    if (codePoint < 0x80 || !locale)
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + ('a' - 'A') : codePoint;
    // Upper-casing first joins letters that share a capital: final sigma U+03C2 and sigma U+03C3
    // both go through U+03A3 to U+03C3, whereas lower-casing alone would keep them apart.
    return static_cast<char32_t>(
        ::towlower_l(static_cast<wint_t>(::towupper_l(static_cast<wint_t>(codePoint), locale)), locale));
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    // Both sides must be ASCII for the shortcut, because a letter outside it can fold into it: the
    // Kelvin sign U+212A folds to "k".
    if (std::ranges::all_of(a, isAscii) && std::ranges::all_of(b, isAscii))
        return std::ranges::equal(a, b, {}, asciiLowered, asciiLowered);
    const auto left = decodeLeniently(a);
    const auto right = decodeLeniently(b);
    // Code points are compared one to one, so "ß" does not equal "ss", nor does a composed letter
    // equal its decomposed form.
    return std::ranges::equal(left, right, [](char32_t x, char32_t y) { return foldCase(x) == foldCase(y); });
}

bool isAlphanumeric(char32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z')
            || (codePoint >= '0' && codePoint <= '9');
    const locale_t locale = unicodeLocale();
    return locale && ::iswalnum_l(static_cast<wint_t>(codePoint), locale) != 0;
}

bool isControlOrFormat(char32_t codePoint)
{
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F))
        return true;
    // Both ends of a range belong to it; a single character is stored as a range with equal ends.
    return std::ranges::any_of(
        kFormatCharacters, [&](const auto& range) { return codePoint >= range.first && codePoint <= range.second; });
}

// Spaces are neither controls nor format characters, so they stay and also end the trimming. Text
// made only of controls comes back empty.
std::u32string trimmedOfControls(std::u32string_view codePoints)
{
    while (!codePoints.empty() && isControlOrFormat(codePoints.front()))
        codePoints.remove_prefix(1);
    while (!codePoints.empty() && isControlOrFormat(codePoints.back()))
        codePoints.remove_suffix(1);
    return std::u32string(codePoints);
}

std::string leadingCharacters(const std::string& text, std::size_t count)
{
    const auto characters = decodeLeniently(text);
    // substr stops at the end, so shorter text comes back whole. Characters are code points here:
    // "e" followed by U+0301 counts as two, and a cut can separate them.
    return encode(std::u32string_view(characters).substr(0, count));
}

} // namespace vellora::UnicodeText

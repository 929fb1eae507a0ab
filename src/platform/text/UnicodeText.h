#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora::UnicodeText {

// Unicode operations on UTF-8 text that do not depend on the user's locale.

/// What stands at one position of UTF-8 text.
struct Sequence {
    /// The bytes of the valid sequence there; 0 when it is not valid UTF-8 (overlong forms,
    /// surrogates and values past U+10FFFF included).
    std::size_t length = 0;
    /// The text ends inside a sequence that was valid so far; `length` is then 0.
    bool truncated = false;
};
Sequence sequenceAt(std::string_view text, std::size_t position);

/// Whether the text is valid UTF-8.
bool isValid(std::string_view text);

/// The code points of valid UTF-8; none when the text is not valid UTF-8.
std::optional<std::u32string> decode(std::string_view text);

/// The code points of any bytes: a byte that starts no valid sequence stands for itself,
/// offset into a private range, so that two different byte strings never decode alike.
std::u32string decodeLeniently(std::string_view text);

std::string encode(std::u32string_view codePoints);

/// Full lower-casing of every letter (Unicode's simple mappings).
std::u32string lowercased(std::u32string_view codePoints);
std::string lowercased(std::string_view text);

/// Simple case folding: equal for text that differs only in letter case.
char32_t foldCase(char32_t codePoint);

/// Whether two texts differ at most in letter case; bytes that are not UTF-8 compare as they are.
bool equalIgnoringCase(std::string_view a, std::string_view b);

/// Letters, marks and digits.
bool isAlphanumeric(char32_t codePoint);

/// General categories Cc (controls) and Cf (format characters such as U+FEFF).
bool isControlOrFormat(char32_t codePoint);

/// The text without control and format characters at either end.
std::u32string trimmedOfControls(std::u32string_view codePoints);

/// The first `count` characters (not bytes) of the text.
std::string leadingCharacters(const std::string& text, std::size_t count);

} // namespace vellora::UnicodeText

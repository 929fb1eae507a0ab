/*
 * Checks that text is valid UTF-8 before handing it to libunistring, which allocates the result;
 * taken() copies that into a string and frees it. Where the library returns null, the original
 * text is the answer. The UTF-16 count works on leniently decoded code points instead and so
 * accepts any bytes.
 */
#include "UnicodeForms.h"

#include "UnicodeText.h"

#include <cstdlib>
#include <memory>
#include <unicase.h>
#include <uninorm.h>

namespace vellora::UnicodeForms {

namespace {

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

/// Takes a result that libunistring allocated.
std::string taken(std::uint8_t* result, std::size_t length, std::string_view original)
{
    if (!result)
        return std::string(original);
    // Owned before the copy, so the buffer is freed even if building the string throws.
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(result, &std::free);
    return std::string(reinterpret_cast<const char*>(result), length);
}

} // namespace

std::string composed(std::string_view text)
{
    if (!UnicodeText::isValid(text))
        return std::string(text);
    std::size_t length = 0;
    std::uint8_t* result = u8_normalize(UNINORM_NFC, bytes(text), text.size(), nullptr, &length);
    return taken(result, length, text);
}

std::string foldedComposed(std::string_view text)
{
    if (!UnicodeText::isValid(text))
        return std::string(text);
    std::size_t length = 0;
    std::uint8_t* result = u8_casefold(bytes(text), text.size(), nullptr, UNINORM_NFC, nullptr, &length);
    return taken(result, length, text);
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    // U+1F600 needs a surrogate pair and counts 2, "é" as U+00E9 counts 1.
    for (const char32_t codePoint : UnicodeText::decodeLeniently(text))
        units += codePoint > 0xFFFF ? 2 : 1;
    return units;
}

} // namespace vellora::UnicodeForms

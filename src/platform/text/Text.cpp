/*
 * Trims text by finding the first and last character to keep, and decodes complete program output
 * in one go.
 */
#include "Text.h"

#include "Utf8Decoder.h"

namespace vellora {

std::string trimmed(std::string_view text)
{
    constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
}

std::string_view trimmedBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Still a view into the caller's characters, which must outlive it.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string decodedOutput(std::string_view bytes)
{
    Utf8Decoder decoder;
    std::string text = decoder.decode(bytes);
    // Output that ends inside a sequence leaves bytes held back; finish() turns them into one
    // U+FFFD.
    return text + decoder.finish();
}

} // namespace vellora

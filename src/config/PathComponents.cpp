#include "PathComponents.h"

#include <filesystem>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not in <clocale>
#include <wctype.h> // NOLINT(modernize-deprecated-headers): towlower_l likewise

namespace vellora {

namespace {

/// Decodes UTF-8 into code points; a byte that starts no valid sequence stands for itself
/// (offset into a private range) so two different invalid names never compare equal.
std::u32string decodeUtf8(const std::string& text)
{
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6               ? 2
            : (lead >> 4) == 0xE               ? 3
            : (lead >> 3) == 0x1E              ? 4
                                               : 0;
        char32_t codePoint = length == 1 ? lead
            : length == 2                ? lead & 0x1Fu
            : length == 3                ? lead & 0x0Fu
                                         : lead & 0x07u;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t j = 1; valid && j < length; ++j) {
            const auto continuation = static_cast<unsigned char>(text[i + j]);
            valid = (continuation & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (continuation & 0x3Fu);
        }
        if (valid) {
            result.push_back(codePoint);
            i += length;
        } else {
            result.push_back(0xF0000 + lead);
            i += 1;
        }
    }
    return result;
}

char32_t foldCase(char32_t codePoint)
{
    // The C.UTF-8 locale carries Unicode's case mappings without depending on the user's locale.
    static const locale_t unicodeLocale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (codePoint < 0x80 || !unicodeLocale)
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + ('a' - 'A') : codePoint;
    return static_cast<char32_t>(
        ::towlower_l(static_cast<wint_t>(::towupper_l(static_cast<wint_t>(codePoint), unicodeLocale)), unicodeLocale));
}

} // namespace

std::vector<std::string> resolvedPathComponents(const std::string& path)
{
    // A relative path, the empty one included, names a folder below the working folder.
    std::error_code error;
    const auto standardised = std::filesystem::absolute(path, error).lexically_normal();
    auto resolved = std::filesystem::weakly_canonical(standardised, error);
    if (error)
        resolved = standardised;
    std::vector<std::string> components;
    for (const auto& component : resolved) {
        // A trailing "/" shows up as an empty last element; it adds no component.
        if (!component.empty())
            components.push_back(component.string());
    }
    return components;
}

bool componentsEqualIgnoringCase(const std::string& a, const std::string& b)
{
    const auto left = decodeUtf8(a);
    const auto right = decodeUtf8(b);
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (foldCase(left[i]) != foldCase(right[i]))
            return false;
    }
    return true;
}

} // namespace vellora

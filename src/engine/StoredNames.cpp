#include "StoredNames.h"

#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellora::StoredNames {

namespace {

constexpr std::array<std::pair<char, char32_t>, 8> kLookAlikes{{
    {'"', U'\uFF02'},
    {'*', U'\uFF0A'},
    {':', U'\uFF1A'},
    {'<', U'\uFF1C'},
    {'>', U'\uFF1E'},
    {'?', U'\uFF1F'},
    {'\\', U'\uFF3C'},
    {'|', U'\uFF5C'},
}};

std::string utf8(char32_t codePoint)
{
    return UnicodeText::encode(std::u32string_view(&codePoint, 1));
}

char asciiUpper(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

/// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, whatever their case and extension.
bool isReservedStem(std::string_view stem)
{
    std::string upper;
    for (const char character : stem)
        upper.push_back(asciiUpper(character));
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1'
        && upper[3] <= '9';
}

} // namespace

bool mapsNames(FileSystemFamily family)
{
    return family != FileSystemFamily::keepsLinuxAttributes;
}

std::string storedName(std::string_view name, FileSystemFamily family)
{
    if (!mapsNames(family))
        return std::string(name);
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '))
        --end;
    std::string stored;
    for (std::size_t index = 0; index < end; ++index) {
        const char character = name[index];
        const auto lookAlike = std::find_if(
            kLookAlikes.begin(), kLookAlikes.end(), [character](const auto& pair) { return pair.first == character; });
        if (lookAlike != kLookAlikes.end())
            stored += utf8(lookAlike->second);
        else if (character >= 0x01 && character <= 0x1F)
            stored += utf8(U'\u2400' + static_cast<char32_t>(character));
        else
            stored.push_back(character);
    }
    for (std::size_t index = end; index < name.size(); ++index)
        stored += utf8(name[index] == '.' ? U'\uFF0E' : U'\u2420');
    if (family == FileSystemFamily::fat) {
        const std::size_t stemEnd = std::min(stored.find('.'), stored.size());
        if (isReservedStem(std::string_view(stored).substr(0, stemEnd)))
            stored.insert(stemEnd, utf8(U'\uFF3F'));
    }
    return stored;
}

} // namespace vellora::StoredNames

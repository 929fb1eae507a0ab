/*
 * Translates single path components to their look-alike form and back, both ways through one table
 * of character pairs. Writing works on bytes, since every character it replaces is ASCII, while
 * reading back has to decode the name to code points first. Reading back makes a candidate and
 * accepts it only if writing it again gives the same stored name, so a change to the mapping in
 * storedName() must be matched in sourceName().
 */
#include "StoredNames.h"

#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellora::StoredNames {

namespace {

// Searched by either half of the pair, so each character and each look-alike may appear only once.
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
    // The length is tested first, which makes upper[3] valid; "COM1" is reserved, "COM0" and
    // "COM10" are not.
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
    // Finds where the closing run of dots and spaces starts; dots and spaces before it stay as
    // they are. For "a.b. ." that is index 3.
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '))
        --end;
    std::string stored;
    for (std::size_t index = 0; index < end; ++index) {
        const char character = name[index];
        // Bytes of a multi-byte UTF-8 character match neither the table nor the control range,
        // whether char is signed or not, so they are copied unchanged.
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
        // The stem is taken from the mapped name: "nul.txt" gets U+FF3F before ".txt", while
        // "nul." already ends in U+FF0E, has no plain dot left and is not reserved any more.
        const std::size_t stemEnd = std::min(stored.find('.'), stored.size());
        if (isReservedStem(std::string_view(stored).substr(0, stemEnd)))
            stored.insert(stemEnd, utf8(U'\uFF3F'));
    }
    return stored;
}

bool couldHaveStored(std::string_view source, std::string_view stored)
{
    // The explicit length of 2 keeps the NUL in the searched set; as a plain literal it would end
    // at the slash.
    if (source.empty() || source == "." || source == ".."
        || source.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return false;
    // The two families differ only in the reserved names, so a match under either is enough.
    return storedName(source, FileSystemFamily::exfat) == stored || storedName(source, FileSystemFamily::fat) == stored;
}

std::string sourceName(std::string_view stored)
{
    const auto codePoints = UnicodeText::decode(stored);
    if (!codePoints)
        return std::string(stored);
    // U+FF0E and U+2420 stand for a dot and a space only in the closing run; further in they are
    // the name's own characters.
    std::size_t end = codePoints->size();
    while (end > 0 && ((*codePoints)[end - 1] == U'\uFF0E' || (*codePoints)[end - 1] == U'\u2420'))
        --end;
    std::u32string source;
    for (std::size_t index = 0; index < codePoints->size(); ++index) {
        const char32_t codePoint = (*codePoints)[index];
        const auto lookAlike = std::find_if(
            kLookAlikes.begin(), kLookAlikes.end(), [codePoint](const auto& pair) { return pair.second == codePoint; });
        if (lookAlike != kLookAlikes.end())
            source.push_back(static_cast<char32_t>(lookAlike->first));
        else if (codePoint >= U'\u2401' && codePoint <= U'\u241F')
            source.push_back(codePoint - U'\u2400');
        else if (index >= end)
            source.push_back(codePoint == U'\uFF0E' ? U'.' : U' ');
        else if (codePoint != U'\uFF3F')
            source.push_back(codePoint);
    }
    // U+FF3F is a look-alike only after a reserved name: what does not map back to `stored`
    // was the library's own name.
    const std::string name = UnicodeText::encode(source);
    // "con", U+FF3F, ".txt" gives "con.txt", which maps back and is accepted. "a", U+FF3F, "b"
    // gives "ab", which does not, so the stored name is returned whole. A lone U+FF0E would give
    // ".", which couldHaveStored() refuses.
    return couldHaveStored(name, stored) ? name : std::string(stored);
}

} // namespace vellora::StoredNames

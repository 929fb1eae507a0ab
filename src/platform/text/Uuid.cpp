/*
 * Converts between sixteen bytes and hyphenated text, and makes new random identifiers. Reading
 * and writing share one table of hyphen positions, counted in characters of the full text, so both
 * follow the same layout.
 */
#include "Uuid.h"

#include <random>

namespace vellora {

namespace {

constexpr std::array<std::size_t, 4> kHyphenPositions{8, 13, 18, 23};

std::optional<std::uint8_t> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

bool isHyphenPosition(std::size_t index)
{
    for (std::size_t position : kHyphenPositions) {
        if (position == index)
            return true;
    }
    return false;
}

} // namespace

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    // The exact length leaves 36 - 4 = 32 digits, which fill the sixteen bytes and keep nibble / 2
    // within the array.
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const auto value = hexValue(text[i]);
        if (!value)
            return std::nullopt;
        auto& byte = bytes[nibble / 2];
        // The first digit of a pair sets the high half and the second adds the low one: "A7" gives
        // 0xA0, then 0xA0 | 0x07 = 0xA7.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? *value << 4 : byte | *value);
        ++nibble;
    }
    return Uuid(bytes);
}

Uuid Uuid::generate()
{
    // random_device reads the kernel's generator, so identifiers never share a seed.
    std::random_device device;
    Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t random = device();
        for (std::size_t j = 0; j < 4; ++j)
            bytes[i + j] = static_cast<std::uint8_t>(random >> (8 * j));
    }
    // These two masks fix 4 + 2 bits and leave 122 random. In the text the third group then starts
    // with 4 and the fourth with 8, 9, A or B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::string Uuid::toString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (const std::uint8_t byte : m_bytes) {
        // The length so far is the index of the next character, hyphens included: 8 after four
        // bytes, 13 after six.
        if (isHyphenPosition(text.size()))
            text.push_back('-');
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

} // namespace vellora

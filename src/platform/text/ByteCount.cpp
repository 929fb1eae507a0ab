#include "ByteCount.h"

#include <array>
#include <charconv>

namespace vellora {

std::string formatByteCount(std::int64_t bytes)
{
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1000 && bytes > -1000)
        return std::to_string(bytes) + " bytes";
    constexpr std::array units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // 999.96 KB would read "1000.0 KB"; it is 1.0 MB.
    while ((value >= 999.95 || value <= -999.95) && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    // Not printf: a Qt program runs in the user's locale, and the figure must not change with it.
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1).ptr;
    return std::string(text.data(), end) + ' ' + units[unit];
}

} // namespace vellora

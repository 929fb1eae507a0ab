/*
 * Turns a time held as seconds and nanoseconds into one saturating 64-bit count or into UTC text.
 */
#include "FileTime.h"

#include <array>
#include <ctime>
#include <limits>

namespace vellora {

std::int64_t FileTime::nanosecondsSinceEpoch() const
{
    constexpr std::int64_t kBillion = 1'000'000'000;
    std::int64_t wholeSeconds = 0;
    std::int64_t result = 0;
    // Ten billion seconds times a billion overflows, so the sign of `seconds` picks the maximum.
    if (__builtin_mul_overflow(seconds, kBillion, &wholeSeconds)
        || __builtin_add_overflow(wholeSeconds, nanoseconds, &result))
        return seconds < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return result;
}

std::string FileTime::iso8601() const
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    std::array<char, 64> text{};
    // A year that std::tm cannot hold gives an empty string.
    if (!::gmtime_r(&time, &utc) || std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return {};
    return text.data();
}

} // namespace vellora

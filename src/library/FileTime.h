#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vellora {

/// A file's modification time as the file system gives it: whole seconds since 1970-01-01
/// 00:00:00 UTC and nanoseconds within the second. Any date the file system can hold fits.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    /// Nanoseconds since 1970, saturated to the 64-bit range (before 1677-09-21 or after
    /// 2262-04-11 the count cannot be expressed, and the nearest end of the range stands in).
    std::int64_t nanosecondsSinceEpoch() const;

    /// ISO 8601 in UTC, whole seconds: 2024-05-01T12:34:56Z.
    std::string iso8601() const;

    friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

} // namespace vellora

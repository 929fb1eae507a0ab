#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vellora {

/// An rsync version, ordered by major, then minor, then patch.
struct RsyncVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    /// "3.2.6".
    std::string toString() const
    {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    }

    friend bool operator==(const RsyncVersion&, const RsyncVersion&) = default;
    friend auto operator<=>(const RsyncVersion&, const RsyncVersion&) = default;
};

} // namespace vellora

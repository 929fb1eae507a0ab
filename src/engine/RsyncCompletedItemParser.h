#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora {

/// An item a real run has just finished.
struct RsyncCompletedItemRecord {
    /// The path as rsync printed it.
    std::string path;
    /// The line without its trailing "|" and byte count.
    std::string displayLine;

    friend bool operator==(const RsyncCompletedItemRecord&, const RsyncCompletedItemRecord&) = default;
};

namespace RsyncCompletedItemParser {

/// Reads one "%i|%n|%b" line; none for any other shape. A path containing "|" stays whole.
std::optional<RsyncCompletedItemRecord> parse(std::string_view line);

} // namespace RsyncCompletedItemParser

} // namespace vellora

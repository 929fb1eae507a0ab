#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// What one parser run found in one file.
struct ParsedMetadata {
    /// Lower-cased tag key to all its non-empty values in file order.
    std::map<std::string, std::vector<std::string>> tags;
    std::string codec;
    std::optional<std::int64_t> bitDepth;
    double sampleRate = 0;
    std::optional<double> bitrate;
    std::int64_t channels = 0;
    std::optional<double> duration;

    friend bool operator==(const ParsedMetadata&, const ParsedMetadata&) = default;
};

} // namespace vellora

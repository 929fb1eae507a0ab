#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// Lower-cased tag key to all its non-empty values in file order.
using MetadataTags = std::map<std::string, std::vector<std::string>, std::less<>>;

/// What one parser run found in one file.
struct ParsedMetadata {
    MetadataTags tags;
    std::string codec;
    std::optional<std::int64_t> bitDepth;
    double sampleRate = 0;
    std::optional<double> bitrate;
    std::int64_t channels = 0;
    std::optional<double> duration;

    friend bool operator==(const ParsedMetadata&, const ParsedMetadata&) = default;
};

} // namespace vellora

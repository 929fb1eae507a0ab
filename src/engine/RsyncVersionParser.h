#pragma once

#include "RsyncVersionInfo.h"

#include <optional>
#include <string_view>

namespace vellora::RsyncVersionParser {

/// Reads the version line and the iconv capability from the complete text that
/// `rsync --version` prints; none when the text is not such a banner.
std::optional<RsyncVersionInfo> parse(std::string_view output);

} // namespace vellora::RsyncVersionParser

#pragma once

#include "SyncPreview.h"

#include <string_view>

namespace vellora::RsyncPreviewParser {

/// Sorts the "%i|%n" lines of a dry run's complete output into the six kinds of change.
/// Lines of any other shape are ignored.
SyncPreview parse(std::string_view output);

} // namespace vellora::RsyncPreviewParser

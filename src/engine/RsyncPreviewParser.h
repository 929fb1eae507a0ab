#pragma once

#include "RsyncItem.h"
#include "SyncPreview.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellora::RsyncPreviewParser {

/// Sorts the items of a dry run's complete output into the six kinds of change. Lines of any
/// other shape are ignored.
SyncPreview parse(std::string_view output);

/// Counts the deletion that a real run's finished item is under its kind; any other item counts
/// nothing.
void countDeletion(const RsyncItem& item, SyncSummary& counts);

/// The bytes of every file the source holds, from the "total size is 35,371 ..." line that
/// closes rsync's output; none when there is no such line.
std::optional<std::int64_t> totalSize(std::string_view output);

} // namespace vellora::RsyncPreviewParser

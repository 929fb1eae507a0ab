#pragma once

#include "config/DestinationProfile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellora {

/// "exFAT drive", "ext4 drive" for a folder on a drive (a device mounted apart from the
/// system's root, or a file system without Linux's attributes); none for one on the system's own
/// disk, or in memory.
std::optional<std::string> driveFileSystemText(const std::string& folder);

/// How many days `destination` keeps what a synchronization deletes or replaces; 0 for none. A
/// hand-edited setting out of bounds counts as the nearest bound.
std::int64_t keptVersionDaysOf(const DestinationProfile& destination);

/// How long `destination` keeps what synchronizations delete or replace, in a sentence.
std::string keptVersionsPolicyOf(const DestinationProfile& destination);

/// Until when what a synchronization at `now` deletes or replaces is kept ("2027-04-05"); none
/// when nothing is kept.
std::optional<std::string> keptUntilOf(const DestinationProfile& destination, std::int64_t now);

/// In how many synchronizations every file at `destination` is verified by content, a slice in
/// each; 0 for none.
std::int64_t scrubRunsOf(const DestinationProfile& destination);

/// How much of `destination` each synchronization verifies by content, in a sentence.
std::string scrubPolicyOf(const DestinationProfile& destination);

} // namespace vellora

#pragma once

#include "config/DestinationProfile.h"

#include <cstdint>

namespace vellora {

/// How many days `destination` keeps what a synchronization deletes or replaces; 0 for none. A
/// hand-edited setting out of bounds counts as the nearest bound.
std::int64_t keptVersionDaysOf(const DestinationProfile& destination);

/// In how many synchronizations every file at `destination` is verified by content, a slice in
/// each; 0 for none.
std::int64_t scrubRunsOf(const DestinationProfile& destination);

} // namespace vellora

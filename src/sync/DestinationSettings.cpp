#include "DestinationSettings.h"

#include "engine/KeptVersions.h"

#include <algorithm>

namespace vellora {

namespace {
/// Every file read once a month for a library synchronized daily.
constexpr std::int64_t kDefaultScrubRuns = 30;
} // namespace

std::int64_t keptVersionDaysOf(const DestinationProfile& destination)
{
    const std::int64_t days = destination.keptVersionDays.value_or(KeptVersions::defaultDays);
    return days == 0 ? 0 : std::clamp(days, KeptVersions::fewestDays, KeptVersions::mostDays);
}

std::int64_t scrubRunsOf(const DestinationProfile& destination)
{
    return destination.scrubRuns.value_or(kDefaultScrubRuns);
}

} // namespace vellora

/*
 * Turns a destination's optional settings into effective numbers and into the sentences that
 * describe them. The sentences and the keep-until date go through the same functions that apply
 * defaults and bounds, so what is shown cannot differ from what those functions return.
 */
#include "DestinationSettings.h"

#include "engine/KeptVersions.h"
#include "platform/drives/FileSystemType.h"
#include "platform/drives/FolderIdentity.h"

#include <algorithm>

namespace vellora {

namespace {
/// Every file read once a month for a library synchronized daily.
constexpr std::int64_t kDefaultScrubRuns = 30;
} // namespace

std::optional<std::string> driveFileSystemText(const std::string& folder)
{
    const auto mount = mountHolding(folder);
    if (!mount)
        return std::nullopt;
    const FileSystemType fileSystem = FileSystemType::ofMount(*mount);
    // Both conditions are needed: the system's own disk is a device too, but mounted at "/". A
    // mount from elsewhere, such as a network share, is still described when its file system lacks
    // Linux's attributes.
    const bool isDrive = mount->mountPoint != "/" && mount->source.starts_with("/dev/");
    if (!isDrive && fileSystem.keepsLinuxAttributes())
        return std::nullopt;
    return fileSystem.displayName() + " drive";
}

std::int64_t keptVersionDaysOf(const DestinationProfile& destination)
{
    const std::int64_t days = destination.keptVersionDays.value_or(KeptVersions::defaultDays);
    // Zero means that nothing is kept and must bypass the clamp, which would raise it to the
    // fewest days.
    return days == 0 ? 0 : std::clamp(days, KeptVersions::fewestDays, KeptVersions::mostDays);
}

std::string keptVersionsPolicyOf(const DestinationProfile& destination)
{
    const std::int64_t days = keptVersionDaysOf(destination);
    return days == 0 ? std::string("Deleted and replaced files are not kept.")
                     : "Deleted and replaced files are kept for " + std::to_string(days)
            + " days, and those of the last " + std::to_string(KeptVersions::fewestRuns) + " synchronizations always.";
}

std::optional<std::string> keptUntilOf(const DestinationProfile& destination, std::int64_t now)
{
    const std::int64_t days = keptVersionDaysOf(destination);
    if (days == 0)
        return std::nullopt;
    // `now` is in seconds, so 30 days add 2,592,000. A run's name begins with its date, and the
    // first ten characters of "2026-12-16 103000" are "2026-12-16".
    return KeptVersions::runName(static_cast<std::time_t>(now + days * 24 * 60 * 60)).substr(0, 10);
}

std::int64_t scrubRunsOf(const DestinationProfile& destination)
{
    return destination.scrubRuns.value_or(kDefaultScrubRuns);
}

std::string scrubPolicyOf(const DestinationProfile& destination)
{
    const std::int64_t runs = scrubRunsOf(destination);
    if (runs == 0)
        return "Synchronizations verify no copies by content.";
    // One run gets its own sentence, as the general one would read "1/1 of the copies".
    if (runs == 1)
        return "Each synchronization verifies every copy by content.";
    return "Each synchronization verifies 1/" + std::to_string(runs) + " of the copies by content: every file once in "
        + std::to_string(runs) + " synchronizations.";
}

} // namespace vellora

/*
 * Handles the deleted and replaced files that a destination keeps, around a mirror and for a
 * restore. `prepareKeptVersions` must run before the mirror, as it tells the engine where to keep
 * files; `noteKeptVersions` runs after it and reads that run's name back from the engine.
 */
#include "KeptVersionsSteps.h"

#include "RunTexts.h"
#include "config/SyncConfigurationValidator.h"

#include <algorithm>
#include <numeric>

namespace vellora {

std::optional<std::int64_t> prepareKeptVersions(RunContext& context, std::int64_t days)
{
    SyncEngine& engine = context.engine();
    const auto now = static_cast<std::time_t>(context.now());
    KeptVersions::Listing listing = engine.keptVersionsListing();
    KeptVersions::Pruning pruning = KeptVersions::pruning(listing.runs, now, days);
    // On a drive that cannot be identified nothing is removed. The list is emptied before its use,
    // as it drives the removal, the log lines and the total alike.
    if (!pruning.removed.empty() && engine.unidentifiedDestinationDrive()) {
        pruning.notes.push_back(RunTexts::keptRunsStayOnUnidentifiedDrive);
        pruning.removed.clear();
    }
    engine.removeKeptVersions(pruning.removed);
    // Takes the removed runs out of the listing, so that the next sequence number and the sum of
    // bytes below count only the runs still there.
    std::erase_if(
        listing.runs, [&](const KeptVersions::Run& run) { return std::ranges::count(pruning.removed, run.name) > 0; });

    std::vector<std::string> lines = pruning.notes;
    for (const std::string& run : pruning.removed)
        lines.push_back(RunTexts::removedKeptRun(run, KeptVersions::retentionDays(days)));
    for (const KeptVersions::Run& run : listing.runs)
        if (run.storedNamesIgnored)
            lines.push_back(RunTexts::storedNamesIgnoredLine(run.name));
    context.report().log(lines);
    // Comes after the pruning, so older runs are still pruned when nothing new is to be kept.
    if (days == 0)
        return std::nullopt;
    engine.keepVersionsAs(KeptVersions::runName(now, listing.takenNames),
        KeptVersions::Record{KeptVersions::nextSequence(listing.runs), now});
    return std::accumulate(listing.runs.begin(), listing.runs.end(), std::int64_t{0},
        [](std::int64_t total, const KeptVersions::Run& run) { return total + run.bytes; });
}

std::optional<std::string> noteKeptVersions(RunContext& context, const SyncPreview& confirmed, std::int64_t days)
{
    SyncEngine& engine = context.engine();
    const auto& run = engine.keptVersionsRun();
    if (!run)
        return std::nullopt;
    engine.forgetKeptPaths(*run, confirmed.systemCleanup);
    // Counted from the confirmed preview: three deleted and two modified files make five. At zero
    // no record is written and no folder is named.
    const auto kept = static_cast<std::int64_t>(confirmed.deletedFiles.size() + confirmed.modifiedFiles.size());
    if (kept == 0)
        return std::nullopt;
    engine.keepRunRecord();
    const std::string folder = std::string(KeptVersions::folderName) + "/" + *run;
    context.report().log(RunTexts::keptFiles(kept, folder, days));
    return folder;
}

std::vector<KeptVersions::Run> restorableRuns(SyncEngine& engine)
{
    // A drive that is not plugged in keeps nothing that can be read, which is not "none kept".
    const DestinationProfile& destination = engine.configuration().destination;
    // Checked for a local destination only, since a server's path says nothing about this
    // computer's folders.
    if (destination.kind == DestinationKind::local
        && !SyncConfigurationValidator::defaultDirectoryExists(destination.path))
        throw SyncConfigurationValidator::ValidationError(
            SyncConfigurationValidator::ValidationError::Case::localDestinationUnavailable, destination.path);
    std::vector<KeptVersions::Run> runs = engine.keptVersions();
    std::erase_if(runs, [](const KeptVersions::Run& run) { return run.fileCount == 0; });
    return runs;
}

} // namespace vellora

// What a synchronization keeps of what it deletes or replaces at the destination: the setting,
// the pruning before a run and the runs kept.
#include "BackgroundWork.h"
#include "SyncViewModel.h"
#include "platform/text/ByteCount.h"

#include <algorithm>
#include <numeric>

namespace vellora {

std::int64_t SyncViewModel::keptVersionDays() const
{
    // A hand-edited setting out of bounds counts as the nearest bound.
    const std::int64_t days = m_configuration.destination.keptVersionDays.value_or(KeptVersions::defaultDays);
    return days == 0 ? 0 : std::clamp(days, KeptVersions::fewestDays, KeptVersions::mostDays);
}

bool SyncViewModel::setKeptVersionDays(std::int64_t days)
{
    if (isBusy() || (days != 0 && (days < KeptVersions::fewestDays || days > KeptVersions::mostDays)))
        return false;
    return changeDestinationSetting([days](DestinationProfile& profile) { profile.keptVersionDays = days; });
}

std::string SyncViewModel::keptVersionsPolicy() const
{
    const std::int64_t days = keptVersionDays();
    return days == 0 ? std::string("Deleted and replaced files are not kept.")
                     : "Deleted and replaced files are kept for " + std::to_string(days)
            + " days, and those of the last " + std::to_string(KeptVersions::fewestRuns) + " synchronizations always.";
}

std::optional<std::string> SyncViewModel::keptVersionsNote(SummaryWording wording) const
{
    if (wording == SummaryWording::completed)
        return m_keptVersionsFolder ? std::optional("kept in " + *m_keptVersionsFolder) : std::nullopt;
    const std::int64_t days = keptVersionDays();
    return days > 0 ? std::optional("kept " + std::to_string(days) + " days") : std::nullopt;
}

QCoro::Task<std::vector<KeptVersions::Run>> SyncViewModel::readKeptVersions()
{
    auto read = [engine = makeEngine(m_configuration)] {
        std::vector<KeptVersions::Run> runs = engine->keptVersions();
        // A run whose files were all cleaned up since has nothing to give back.
        std::erase_if(runs, [](const KeptVersions::Run& run) { return run.fileCount == 0; });
        return runs;
    };
    co_return co_await inBackground(QPointer<QObject>(this), std::move(read));
}

QCoro::Task<std::vector<std::string>> SyncViewModel::restoreKeptVersions(
    std::string run, std::vector<std::string> paths, std::string toFolder, bool overwrite, bool dryRun)
{
    auto restore = [engine = makeEngine(m_configuration), run, paths, toFolder, overwrite, dryRun] {
        return engine->restoreKeptVersions(run, paths, toFolder, overwrite, dryRun);
    };
    co_return co_await inBackground(QPointer<QObject>(this), std::move(restore));
}

QCoro::Task<std::optional<std::int64_t>> SyncViewModel::prepareKeptVersions(std::shared_ptr<SyncEngine> engine)
{
    const std::int64_t days = keptVersionDays();
    const std::time_t now = static_cast<std::time_t>(m_services.clock());
    auto prune = [engine, now, days] {
        KeptVersions::Listing listing = engine->keptVersionsListing();
        KeptVersions::Pruning pruning = KeptVersions::pruning(listing.runs, now, days);
        if (!pruning.removed.empty() && unidentifiedDrive(engine->configuration().destination)) {
            pruning.notes.push_back("Kept runs older than the days to keep stay: nothing tells which drive the "
                                    "destination is on, so nothing is deleted there");
            pruning.removed.clear();
        }
        engine->removeKeptVersions(pruning.removed);
        std::erase_if(listing.runs,
            [&](const KeptVersions::Run& run) { return std::ranges::count(pruning.removed, run.name) > 0; });
        return std::pair{pruning, listing};
    };
    const auto [pruning, kept] = co_await inBackground(QPointer<QObject>(this), std::move(prune));
    for (const std::string& note : pruning.notes)
        appendProgressLine(note);
    for (const std::string& run : pruning.removed)
        appendProgressLine("Removed the files kept from the synchronization of " + run + " (older than "
            + std::to_string(KeptVersions::retentionDays(days)) + " days)");
    for (const KeptVersions::Run& run : kept.runs)
        if (run.storedNamesIgnored)
            appendProgressLine(storedNamesIgnoredLine(run.name));
    if (days == 0)
        co_return std::nullopt;
    engine->keepVersionsAs(
        KeptVersions::runName(now, kept.takenNames), KeptVersions::Record{KeptVersions::nextSequence(kept.runs), now});
    co_return std::accumulate(kept.runs.begin(), kept.runs.end(), std::int64_t{0},
        [](std::int64_t total, const KeptVersions::Run& run) { return total + run.bytes; });
}

std::string SyncViewModel::storedNamesIgnoredLine(const std::string& run)
{
    return "The names list kept with the synchronization of " + run
        + " names files the program could not have written, so it is ignored: their names are read back from "
          "their look-alikes";
}

QCoro::Task<> SyncViewModel::noteKeptVersions(
    std::shared_ptr<SyncEngine> engine, std::shared_ptr<const CheckResult> check)
{
    const auto& run = engine->keptVersionsRun();
    if (!run)
        co_return;
    const SyncPreview& confirmed = check->preview;
    const auto kept = static_cast<std::int64_t>(confirmed.deletedFiles.size() + confirmed.modifiedFiles.size());
    auto tidyRun = [engine, run = *run, clutter = confirmed.systemCleanup, kept] {
        engine->forgetKeptPaths(run, clutter);
        if (kept > 0)
            engine->keepRunRecord();
    };
    co_await inBackground(QPointer<QObject>(this), std::move(tidyRun));
    if (kept == 0)
        co_return;
    m_keptVersionsFolder = std::string(KeptVersions::folderName) + "/" + *run;
    appendProgressLine("Kept " + std::to_string(kept)
        + (kept == 1 ? " deleted or replaced file in " : " deleted or replaced files in ") + *m_keptVersionsFolder
        + " for " + std::to_string(keptVersionDays()) + " days");
}

} // namespace vellora

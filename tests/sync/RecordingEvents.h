/*
 * Turns the callbacks of a run into vectors a test can inspect: the overrides append copies, so a
 * vector keeps the order of its own calls. The vectors are separate, so the order between, say, a
 * status and a log line is not recorded.
 */
#pragma once

#include "sync/RunEvents.h"

#include <optional>
#include <string>
#include <vector>

namespace vellora::testing {

/// Keeps every event a run reports, for a test to read once the run is over.
struct RecordingEvents : RunEvents {
    // One call of rsyncChecked(), kept whole so that a failure stays with the end it belongs to.
    struct RsyncCheck {
        RsyncEnd end;
        std::optional<RsyncVersionInfo> info;
        std::optional<std::string> failure;
    };

    std::vector<std::string> statuses;
    std::vector<std::string> lines;
    std::vector<SyncStage> steps;
    std::vector<RsyncCheck> rsyncChecks;
    std::vector<FileSystemType> fileSystems;
    std::vector<MirrorProgress> mirrorProgress;
    std::vector<LibraryIndexSyncSummary> indexSteps;
    std::vector<SyncHistory> histories;

    void statusChanged(const std::string& status) override { statuses.push_back(status); }
    void logged(const std::vector<std::string>& logged) override
    {
        // Batches run together here: where one call ended and the next began is lost, and back()
        // is simply the last line logged.
        lines.insert(lines.end(), logged.begin(), logged.end());
    }
    void stepStarted(SyncStage step) override { steps.push_back(step); }
    void rsyncChecked(
        RsyncEnd end, const std::optional<RsyncVersionInfo>& info, const std::optional<std::string>& failure) override
    {
        rsyncChecks.push_back({end, info, failure});
    }
    void destinationFileSystemFound(const FileSystemType& fileSystem) override { fileSystems.push_back(fileSystem); }
    void mirrorProgressed(const MirrorProgress& progress) override { mirrorProgress.push_back(progress); }
    void indexStepsChanged(const LibraryIndexSyncSummary& summary) override { indexSteps.push_back(summary); }
    void historyUpdated(const SettingsSave&, const SyncHistory& history) override { histories.push_back(history); }
};

} // namespace vellora::testing

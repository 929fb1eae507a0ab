#pragma once

#include "sync/RunEvents.h"

#include <functional>
#include <mutex>
#include <vector>

namespace vellora {

/// A run's events on their way from its threads to the main thread, where the model takes
/// them in a batch every 50 milliseconds, and the rest once the run is over.
class RunEventQueue : public RunEvents {
public:
    void statusChanged(const std::string& status) override;
    void logged(const std::vector<std::string>& lines) override;
    void stepStarted(SyncStage step) override;
    void rsyncChecked(
        RsyncEnd end, const std::optional<RsyncVersionInfo>& info, const std::optional<std::string>& failure) override;
    void destinationFileSystemFound(const FileSystemType& fileSystem) override;
    void mirrorProgressed(const MirrorProgress& progress) override;
    void comparisonProgressed(std::optional<double> fraction) override;
    void indexStepsChanged(const LibraryIndexSyncSummary& summary) override;
    void historyUpdated(const SettingsSave& save, const SyncHistory& history) override;

    /// Hands every pending event to `target`, in order; the queue keeps its capacity.
    void drainInto(RunEvents& target);

private:
    using Event = std::function<void(RunEvents&)>;
    void push(Event event);

    std::mutex m_lock;
    std::vector<Event> m_pending;
    std::vector<Event> m_draining;
};

} // namespace vellora

#pragma once

#include "LibraryIndexSyncSummary.h"
#include "SyncStage.h"
#include "config/SettingsSave.h"
#include "config/SyncHistory.h"
#include "engine/RsyncVersionInfo.h"
#include "engine/SyncPreview.h"
#include "platform/drives/FileSystemType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// The two ends whose rsync a run judges before it starts.
enum class RsyncEnd { local, server };

/// How far a synchronization's mirror has come.
struct MirrorProgress {
    /// What the mirror finished, its deletions as it really made them.
    SyncSummary completedSummary;
    std::int64_t completedFileCount = 0;
    std::int64_t totalFileCount = 0;
    /// The bytes written so far, of `totalBytes`.
    std::int64_t completedBytes = 0;
    std::int64_t totalBytes = 0;
    /// Done so far, between 0 and 1, weighed by bytes as well as files; none when no file is
    /// expected.
    std::optional<double> fraction;
    std::optional<std::int64_t> secondsLeft;
    friend bool operator==(const MirrorProgress&, const MirrorProgress&) = default;
};

/// What a run tells the one who started it (the window's model, the command line, a test), as
/// it goes. Calls come one at a time, in the run's order, from the run's own threads; an
/// implementation hands them on to its own thread when it needs to.
class RunEvents {
public:
    virtual ~RunEvents() = default;

    /// What the run does now, in a few words: "Checking for changes…", "Comparing contents…
    /// 40 % · about 2 min left".
    virtual void statusChanged(const std::string& status) = 0;
    /// Lines of the log, in order: the run's own sentences and rsync's output.
    virtual void logged(const std::vector<std::string>& lines) = 0;
    /// A synchronization moves on to the step `stage`.
    virtual void stepStarted(SyncStage) { }
    /// The rsync at `end` as read and judged: its version, or why it could not be read.
    virtual void rsyncChecked(RsyncEnd, const std::optional<RsyncVersionInfo>&, const std::optional<std::string>&) { }
    virtual void destinationFileSystemFound(const FileSystemType&) { }
    virtual void mirrorProgressed(const MirrorProgress&) { }
    /// A comparison by content has read `fraction` of what it reads; none once it is done.
    virtual void comparisonProgressed(std::optional<double>) { }
    /// How far the index steps of a synchronization got.
    virtual void indexStepsChanged(const LibraryIndexSyncSummary&) { }
    /// The run recorded what it did in the destinations' history, now `history`; `save` says
    /// whether it was saved.
    virtual void historyUpdated(const SettingsSave&, const SyncHistory&) { }
};

} // namespace vellora

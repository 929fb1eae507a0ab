#pragma once

#include "config/RemoteDestinationStore.h"
#include "config/RemoteLocationSetupService.h"
#include "config/SyncConfigurationStore.h"
#include "config/SyncConfigurationValidator.h"
#include "config/SyncHistory.h"
#include "library/LocalLibraryManifestGenerator.h"
#include "sync/RunServices.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellora {

/// Held for as long as the computer must stay awake; dropping it lets it sleep again.
using KeepAwakeToken = std::shared_ptr<void>;

/// Everything the view model works with but does not decide: where settings live, which rsync
/// runs, how pairing and indexing reach the system. Tests build it on temporary folders.
struct SyncViewModelServices {
    SyncConfigurationStore configurationStore;
    RemoteDestinationStore remoteDestinationStore;
    SyncHistoryStore syncHistoryStore;
    /// The packaged rsync; none makes every run fail with "rsync not found".
    std::optional<std::filesystem::path> rsyncExecutable;
    /// Where its version is remembered between processes.
    std::optional<std::filesystem::path> rsyncVersionRecord;
    SyncConfigurationValidator configurationValidator;
    RemoteLocationSetupService remoteLocationSetupService;
    LocalLibraryManifestGenerator sourceIndexGenerator;
    std::function<KeepAwakeToken(const std::string& reason)> beginKeepAwake;
    /// The wall clock, in seconds since the epoch: when runs are named, kept and remembered.
    std::function<std::int64_t()> clock = secondsSinceEpoch;
    /// Whether the model follows the mount table itself.
    bool watchesVolumes = true;

    /// The user's own settings, the packaged rsync and the session's sleep inhibitor.
    static SyncViewModelServices standard();

    /// Settings, and the index cache and the rsync version in its "cache" folder, kept in
    /// `configurationFolder` instead of the user's.
    static SyncViewModelServices inFolder(
        const std::filesystem::path& configurationFolder, std::optional<std::filesystem::path> rsyncExecutable);
};

} // namespace vellora

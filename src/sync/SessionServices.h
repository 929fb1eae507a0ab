#pragma once

#include "RunServices.h"
#include "config/RemoteLocationSetupService.h"
#include "config/SettingsSession.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellora {

/// Held for as long as the computer must stay awake; dropping it lets it sleep again.
using KeepAwakeToken = std::shared_ptr<void>;

/// Everything a front end (the window's model, the command line) works with but does not
/// decide: where settings live, what the runs work with, how pairing reaches the system, and
/// how the computer is kept awake. Tests build it on temporary folders.
struct SessionServices {
    SyncConfigurationStore configurationStore;
    RemoteDestinationStore remoteDestinationStore;
    /// What the runs work with, the history's store among it.
    RunServices runs;
    RemoteLocationSetupService remoteLocationSetupService;
    /// None keeps nothing awake.
    std::function<KeepAwakeToken(const std::string& reason)> beginKeepAwake;

    /// The stores of the settings a front end shows and changes.
    SettingsStores settingsStores() const
    {
        return SettingsStores{configurationStore, remoteDestinationStore, runs.syncHistoryStore};
    }

    /// The user's own settings and cache, and the packaged rsync; nothing kept awake.
    static SessionServices standard();

    /// Settings, and the index cache and the rsync version in its "cache" folder, kept in
    /// `folder` instead of the user's.
    static SessionServices inFolder(
        const std::filesystem::path& folder, std::optional<std::filesystem::path> rsyncExecutable);
};

} // namespace vellora

#pragma once

#include "sync/SessionServices.h"

#include <filesystem>
#include <optional>

namespace vellora {

/// Everything the view model works with but does not decide: a front end's services, and
/// whether it follows the mount table itself.
struct SyncViewModelServices : SessionServices {
    bool watchesVolumes = true;

    /// The user's own settings, the packaged rsync and the session's sleep inhibitor.
    static SyncViewModelServices standard();

    /// Settings, and the index cache and the rsync version in its "cache" folder, kept in
    /// `configurationFolder` instead of the user's.
    static SyncViewModelServices inFolder(
        const std::filesystem::path& configurationFolder, std::optional<std::filesystem::path> rsyncExecutable);
};

} // namespace vellora

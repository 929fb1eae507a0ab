#pragma once

#include "config/SyncConfigurationValidator.h"
#include "config/SyncHistory.h"
#include "library/LocalLibraryManifestGenerator.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vellora {

/// What the runs work with but do not decide: which rsync runs, where the history is kept, how
/// the library is indexed, and the clock. Tests build it on temporary folders.
struct RunServices {
    /// The packaged rsync; none makes every run fail with "rsync not found".
    std::optional<std::filesystem::path> rsyncExecutable;
    /// Where its version is remembered between processes.
    std::optional<std::filesystem::path> rsyncVersionRecord;
    SyncHistoryStore syncHistoryStore;
    SyncConfigurationValidator configurationValidator;
    LocalLibraryManifestGenerator sourceIndexGenerator;
    /// The wall clock, in seconds since the epoch: when runs are named, kept and remembered.
    std::function<std::int64_t()> clock = secondsSinceEpoch;
};

} // namespace vellora

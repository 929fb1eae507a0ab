/*
 * Puts together the set of stores, run services and setup service that a front end works with. The
 * standard set is the base: the folder variant builds it first, then replaces the parts that read
 * or write below the given folder, and the rsync executable.
 */
#include "SessionServices.h"

#include "engine/BundledRsync.h"
#include "platform/desktop/UserDirectories.h"

namespace vellora {

namespace {
constexpr const char* rsyncVersionRecordName = "rsync-version";
} // namespace

SessionServices SessionServices::standard()
{
    return SessionServices{.configurationStore = SyncConfigurationStore(),
        .remoteDestinationStore = RemoteDestinationStore(),
        .runs = RunServices{.rsyncExecutable = BundledRsync::executablePath(),
            .rsyncVersionRecord = applicationCacheDirectory() / rsyncVersionRecordName,
            .syncHistoryStore = SyncHistoryStore(),
            .configurationValidator = SyncConfigurationValidator(),
            .sourceIndexGenerator = LocalLibraryManifestGenerator()},
        .remoteLocationSetupService = RemoteLocationSetupService(),
        .beginKeepAwake = nullptr};
}

SessionServices SessionServices::inFolder(
    const std::filesystem::path& folder, std::optional<std::filesystem::path> rsyncExecutable)
{
    // What is not replaced below stays as in the standard set: the configuration validator, the
    // remote setup service and the empty keep-awake function.
    SessionServices services = standard();
    const SettingsStore store(folder);
    services.configurationStore = SyncConfigurationStore(store);
    services.remoteDestinationStore = RemoteDestinationStore(store);
    services.runs.syncHistoryStore = SyncHistoryStore(store);
    // Replaces the packaged rsync even when the argument is empty, so a caller that passes none
    // gets services without an rsync path.
    services.runs.rsyncExecutable = std::move(rsyncExecutable);
    services.runs.rsyncVersionRecord = folder / "cache" / rsyncVersionRecordName;
    services.runs.sourceIndexGenerator
        = LocalLibraryManifestGenerator(LocalLibraryManifestGenerator::defaultFileReader, folder / "cache");
    return services;
}

} // namespace vellora

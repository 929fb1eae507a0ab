/*
 * Assembles the services the view model works with, either for the user's own folders or for one
 * given folder. The second way starts from the first and replaces what stores files or names the
 * rsync to run, so validation, pairing and sleep inhibition are the same in both.
 */
#include "SyncViewModelServices.h"

#include "engine/BundledRsync.h"
#include "platform/desktop/SleepInhibitor.h"
#include "platform/desktop/UserDirectories.h"

namespace vellora {

namespace {
constexpr const char* rsyncVersionRecordName = "rsync-version";

KeepAwakeToken inhibitSleep(const std::string& reason)
{
    // The conversion to a pointer to void keeps the original deleter, so dropping the last token
    // still destroys the SleepInhibitor properly.
    return std::make_shared<SleepInhibitor>("Vellora Sync", reason);
}
} // namespace

SyncViewModelServices SyncViewModelServices::standard()
{
    // The clock and volume watching are not named here and keep the defaults from their
    // declarations.
    return SyncViewModelServices{.configurationStore = SyncConfigurationStore(),
        .remoteDestinationStore = RemoteDestinationStore(),
        .syncHistoryStore = SyncHistoryStore(),
        .rsyncExecutable = BundledRsync::executableURL(),
        .rsyncVersionRecord = applicationCacheDirectory() / rsyncVersionRecordName,
        .configurationValidator = SyncConfigurationValidator(),
        .remoteLocationSetupService = RemoteLocationSetupService(),
        .sourceIndexGenerator = LocalLibraryManifestGenerator(),
        .beginKeepAwake = inhibitSleep};
}

SyncViewModelServices SyncViewModelServices::inFolder(
    const std::filesystem::path& configurationFolder, std::optional<std::filesystem::path> rsyncExecutable)
{
    SyncViewModelServices services = standard();
    services.configurationStore = SyncConfigurationStore(SettingsStore(configurationFolder));
    services.remoteDestinationStore = RemoteDestinationStore(SettingsStore(configurationFolder));
    services.syncHistoryStore = SyncHistoryStore(SettingsStore(configurationFolder));
    // Replaces the packaged rsync even when empty; there is no fallback to it.
    services.rsyncExecutable = std::move(rsyncExecutable);
    services.rsyncVersionRecord = configurationFolder / "cache" / rsyncVersionRecordName;
    services.sourceIndexGenerator = LocalLibraryManifestGenerator(
        LocalLibraryManifestGenerator::defaultFileReader, configurationFolder / "cache");
    return services;
}

} // namespace vellora

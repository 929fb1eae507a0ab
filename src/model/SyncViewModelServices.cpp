/*
 * Builds the view model's services from the session's, for the standard places or a given folder,
 * and adds the sleep inhibitor that the contents verification asks for.
 */
#include "SyncViewModelServices.h"

#include "platform/desktop/SleepInhibitor.h"

namespace vellora {

namespace {
SyncViewModelServices withSleepInhibitor(SessionServices services)
{
    services.beginKeepAwake = SleepInhibitor::forVelloraSync;
    // Only the base part is given, so watchesVolumes keeps its default, true.
    return SyncViewModelServices{std::move(services)};
}
} // namespace

SyncViewModelServices SyncViewModelServices::standard()
{
    return withSleepInhibitor(SessionServices::standard());
}

SyncViewModelServices SyncViewModelServices::inFolder(
    const std::filesystem::path& configurationFolder, std::optional<std::filesystem::path> rsyncExecutable)
{
    return withSleepInhibitor(SessionServices::inFolder(configurationFolder, std::move(rsyncExecutable)));
}

} // namespace vellora

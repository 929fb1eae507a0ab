// What a synchronization keeps of what it deletes or replaces at the destination: the setting
// and the runs kept.
#include "SyncViewModel.h"
#include "platform/tasks/BackgroundWork.h"
#include "sync/DestinationSettings.h"
#include "sync/KeptVersionsSteps.h"

namespace vellora {

std::int64_t SyncViewModel::keptVersionDays() const
{
    return keptVersionDaysOf(configuration().destination);
}

// Refuses while the model is busy. Zero is accepted besides the range from fewestDays to mostDays,
// both ends included.
bool SyncViewModel::setKeptVersionDays(std::int64_t days)
{
    if (isBusy() || (days != 0 && (days < KeptVersions::fewestDays || days > KeptVersions::mostDays)))
        return false;
    // The change is made to the profile inside the settings session, not to a copy held here, and
    // the result tells whether it was accepted.
    return changeDestination([days](SettingsSession& settings) {
        return settings.changeDestinationSetting(
            [days](DestinationProfile& profile) { profile.keptVersionDays = days; });
    });
}

std::string SyncViewModel::keptVersionsPolicy() const
{
    return keptVersionsPolicyOf(configuration().destination);
}

std::optional<std::string> SyncViewModel::keptVersionsNote(SummaryWording wording) const
{
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return vellora::keptVersionsNote(wording, keptVersionDays(), m_keptVersionsFolder);
}

QCoro::Task<std::vector<KeptVersions::Run>> SyncViewModel::readKeptVersions()
{
    // The capture is evaluated here, so the configuration is read before the work moves to the
    // background; the work itself owns its engine and leaves the model alone.
    auto read = [engine = makeEngine(configuration())] { return restorableRuns(*engine); };
    co_return co_await inBackground(QPointer<QObject>(this), std::move(read));
}

QCoro::Task<std::vector<std::string>> SyncViewModel::restoreKeptVersions(
    std::string run, std::vector<std::string> paths, std::string toFolder, bool overwrite, bool dryRun)
{
    // The arguments are copied into the work, so it does not depend on this coroutine's frame
    // while it runs.
    auto restore = [engine = makeEngine(configuration()), run, paths, toFolder, overwrite, dryRun] {
        return engine->restoreKeptVersions(run, paths, toFolder, overwrite, dryRun);
    };
    co_return co_await inBackground(QPointer<QObject>(this), std::move(restore));
}

} // namespace vellora

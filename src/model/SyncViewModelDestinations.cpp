/*
 * Changes the source or the destination through the settings session, pairs remote locations and
 * reacts to drives that come and go. Each change of the destination in use goes through
 * changeDestination, which stores it, drops the state that described the old one and reports the
 * save last. Pairing runs in the background on copies and reaches the settings only after it
 * succeeded. Drive changes raise a revision that other lookups compare against, and may discard a
 * check made on folders that have since moved.
 */
#include "SyncViewModel.h"
#include "platform/Cancelled.h"
#include "platform/tasks/BackgroundWork.h"
#include "sync/RemotePairing.h"

#include <algorithm>
#include <stdexcept>

namespace vellora {

bool SyncViewModel::chooseSource(std::string path)
{
    const SettingsSave saved = changeSettings([&](SettingsSession& settings) { return settings.chooseSource(path); });
    // Both summaries describe the index of the previous source. They share one field, so a view
    // refreshes for either of them.
    assign(m_sourceIndexSummary, std::optional<LocalLibraryManifestGenerationSummary>(), Field::sourceIndexSummary);
    assign(m_sourceIndexOnDisk, std::optional<LocalLibraryManifestGenerationSummary>(), Field::sourceIndexSummary);
    resetCheckResults();
    return reportSave(saved);
}

bool SyncViewModel::chooseLocalDestination(std::string path)
{
    return changeDestination([&](SettingsSession& settings) { return settings.chooseLocalDestination(path); });
}

bool SyncViewModel::selectDestination(const DestinationProfile& profile)
{
    // Choosing the profile in use is a success without a save, and keeps its check result and
    // rsync status. The whole profile is compared: the same id with another setting still goes on.
    if (profile == configuration().destination)
        return true;
    return changeDestination([&](SettingsSession& settings) { return settings.selectDestination(profile); });
}

// The order matters: the remote status is rebuilt from configuration(), so the settings must
// change first, and resetCheckResults clears the error message, so the save is reported after it.
bool SyncViewModel::changeDestination(const std::function<SettingsSave(SettingsSession&)>& change)
{
    const SettingsSave saved = changeSettings(change);
    m_remoteFileSystem.reset();
    resetRemoteRsyncStatus();
    resetCheckResults();
    return reportSave(saved);
}

bool SyncViewModel::saveRemoteDestination(const DestinationProfile& profile)
{
    if (profile.kind != DestinationKind::remote)
        return false;
    return changeDestination([&](SettingsSession& settings) { return settings.saveRemoteDestination(profile); });
}

bool SyncViewModel::removeCurrentRemoteDestination()
{
    if (configuration().destination.kind != DestinationKind::remote)
        return false;
    return removeRemoteDestination(configuration().destination.id);
}

bool SyncViewModel::removeRemoteDestination(const Uuid& id)
{
    // Removing the destination in use changes what the model shows, so everything tied to it is
    // reset. Removing another one leaves the check result alone.
    if (configuration().destination.id == id)
        return changeDestination([&](SettingsSession& settings) { return settings.removeRemoteDestination(id); });
    return reportSave(changeSettings([&](SettingsSession& settings) { return settings.removeRemoteDestination(id); }));
}

// The arguments are taken by value because the coroutine outlives the call. A stopped pairing ends
// in SetupError, a failed save in runtime_error, and other errors of the pairing pass through
// unchanged.
QCoro::Task<> SyncViewModel::connectRemoteLocation(DestinationProfile profile, std::string password)
{
    const QPointer<SyncViewModel> self(this);
    SyncConfiguration candidate = configuration();
    candidate.destination = profile;
    m_pairing.emplace();
    // Every way out, the model's own destruction included, ends the pairing state.
    const struct EndsPairing {
        QPointer<SyncViewModel> model;
        ~EndsPairing()
        {
            if (model)
                model->m_pairing.reset();
        }
    } endsPairing{self};
    // The work captures copies and a stop token instead of the model, so it can go on while the
    // model changes or is destroyed.
    auto pair = [candidate, password, setup = m_services.remoteLocationSetupService, services = runServices(),
                    stop = m_pairing->get_token()] { pairRemoteLocation(candidate, password, setup, services, stop); };
    try {
        co_await inBackground(self, std::move(pair));
    } catch (const Cancelled&) {
        throw RemoteLocationSetupService::SetupError(RemoteLocationSetupService::SetupError::Case::pairingStopped);
    }
    if (!saveRemoteDestination(profile))
        throw std::runtime_error(m_errorMessage.value_or("The remote location could not be saved."));
}

void SyncViewModel::stopPairing()
{
    // This only asks: m_pairing stays set until the coroutine leaves its scope, where EndsPairing
    // clears it.
    if (m_pairing)
        m_pairing->request_stop();
}

bool SyncViewModel::isDestinationAvailable() const
{
    return m_services.runs.configurationValidator.isDestinationAvailable(configuration().destination);
}

FolderPlaces SyncViewModel::folderPlaces() const
{
    return FolderPlaces::of(configuration(), m_services.runs.configurationValidator);
}

std::vector<DestinationProfile> SyncViewModel::destinationMenuProfiles() const
{
    // The current local folder joins the remote destinations only while it is set, reachable and
    // not listed yet.
    std::vector<DestinationProfile> profiles = remoteDestinations();
    const DestinationProfile& current = configuration().destination;
    // Recomputed whenever localVolumeRevision changes: a drive that left takes its folder along.
    if (current.kind == DestinationKind::local && !current.path.empty() && isDestinationAvailable()
        && std::find(profiles.begin(), profiles.end(), current) == profiles.end())
        profiles.push_back(current);
    return profiles;
}

void SyncViewModel::localVolumesDidChange()
{
    // The revision rises even during a run, because destinationFileSystemText compares it to know
    // when its cached answer is outdated. The check and the messages are left alone until the
    // model is idle.
    assign(m_localVolumeRevision, m_localVolumeRevision + 1, Field::localVolumeRevision);
    if (isBusy())
        return;
    const DestinationProfile& destination = configuration().destination;
    if (destination.kind != DestinationKind::local)
        return;
    // Snaps, loop devices and containers mount all the time; only the folders' own file
    // systems matter.
    if (m_check && m_check->places == folderPlaces())
        return;
    // The check no longer holds; what the last run did and why it failed still do.
    setCheckResult(nullptr);
    setErrorMessage(std::nullopt);
    // The placeholder has no folder to miss; a message for it would greet every first start.
    if (destination.path.empty())
        return;
    const std::string unavailable = SyncConfigurationValidator::ValidationError(
        SyncConfigurationValidator::ValidationError::Case::localDestinationUnavailable, destination.path)
                                        .message();
    if (!isDestinationAvailable())
        setErrorMessage(unavailable);
    else if (m_errorMessage == unavailable)
        setErrorMessage(std::nullopt);
}

} // namespace vellora

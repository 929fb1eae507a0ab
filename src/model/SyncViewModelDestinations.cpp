/*
 * Changes the source and the destination, keeps the list of remote destinations, pairs with a
 * server and reacts to drives that come and go. Changes of the destination run through
 * changeDestination, which saves them and then discards what was learned about the previous one.
 * Remote profiles are stored twice, in the list and as the current destination, so their edits go
 * through saveRemoteDestination to keep both alike. Pairing runs as a coroutine that checks the
 * server, installs the key if needed and saves the profile last; its state is held in members so
 * that stopPairing can reach it.
 */
#include "BackgroundWork.h"
#include "SyncViewModel.h"

#include <algorithm>
#include <stdexcept>

namespace vellora {

namespace {
// Gives a folder one spelling: "/music" and "/music/" are both stored as "/music/".
std::string asFolderPath(std::string path)
{
    if (!path.ends_with('/'))
        path += '/';
    return path;
}
} // namespace

bool SyncViewModel::chooseSource(std::string path)
{
    const std::string folder = asFolderPath(std::move(path));
    const SettingsSave saved = updateConfiguration([&](SyncConfiguration& configuration) {
        configuration.sourcePath = folder;
        configuration.sourceVolume = VolumeIdentity::ofFolder(folder);
    });
    // The index summaries described the former source. Both members are announced through the same
    // field.
    assign(m_sourceIndexSummary, std::optional<LocalLibraryManifestGenerationSummary>(), Field::sourceIndexSummary);
    assign(m_sourceIndexOnDisk, std::optional<LocalLibraryManifestGenerationSummary>(), Field::sourceIndexSummary);
    resetCheckResults();
    // Reported last because resetCheckResults clears the error message, and with it anything
    // reported about the save before.
    return reportSave(saved);
}

// Each choice gets a fresh id, so picking the same folder again still counts as another
// destination wherever ids are compared.
bool SyncViewModel::chooseLocalDestination(std::string path)
{
    const std::string folder = asFolderPath(std::move(path));
    return changeDestination([&](SyncConfiguration& configuration) {
        configuration.destination = DestinationProfile{.id = Uuid::generate(),
            .name = "Local folder",
            .kind = DestinationKind::local,
            .user = std::nullopt,
            .host = std::nullopt,
            .port = std::nullopt,
            .path = folder,
            .volume = VolumeIdentity::ofFolder(folder)};
    });
}

bool SyncViewModel::selectDestination(const DestinationProfile& profile)
{
    // Selecting the current profile again succeeds without a save, which also spares the check
    // results that changeDestination would discard.
    if (profile == m_configuration.destination)
        return true;
    return changeDestination([&](SyncConfiguration& configuration) { configuration.destination = profile; });
}

// The remote file system and the rsync status belong to the former destination and are dropped
// even if saving fails. The save is reported after the resets, since they clear the error message.
bool SyncViewModel::changeDestination(const std::function<void(SyncConfiguration&)>& change)
{
    const SettingsSave saved = updateConfiguration(change);
    m_remoteFileSystem.reset();
    resetRemoteRsyncStatus();
    resetCheckResults();
    return reportSave(saved);
}

// Replaces the listed profile with the same id or appends a new one, then makes it the current
// destination. Local profiles are refused, as the list holds remote ones.
bool SyncViewModel::saveRemoteDestination(const DestinationProfile& profile)
{
    if (profile.kind != DestinationKind::remote)
        return false;
    const SettingsSave saved = updateRemoteDestinations([&](std::vector<DestinationProfile>& destinations) {
        const auto listed = std::find_if(destinations.begin(), destinations.end(),
            [&](const DestinationProfile& candidate) { return candidate.id == profile.id; });
        if (listed != destinations.end())
            *listed = profile;
        else
            destinations.push_back(profile);
    });
    // Selected before the list's save is reported, because a change of destination clears the
    // error message. Keeping the result in a variable also means that a failed save of the list
    // does not skip the selection.
    const bool selected = selectDestination(profile);
    return reportSave(saved) && selected;
}

bool SyncViewModel::removeCurrentRemoteDestination()
{
    if (m_configuration.destination.kind != DestinationKind::remote)
        return false;
    return removeRemoteDestination(m_configuration.destination.id);
}

bool SyncViewModel::removeRemoteDestination(const Uuid& id)
{
    const SettingsSave savedList = updateRemoteDestinations([&](std::vector<DestinationProfile>& destinations) {
        std::erase_if(destinations, [&](const DestinationProfile& saved) { return saved.id == id; });
    });
    // Removing a destination that is not the current one leaves the configuration alone and counts
    // as saved.
    const bool destinationSaved
        = m_configuration.destination.id != id || changeDestination([&](SyncConfiguration& configuration) {
              // Tested again on the configuration being changed, which may have moved on to
              // another destination since the test above.
              if (configuration.destination.id == id)
                  configuration.destination = DestinationProfile::defaultDestination();
          });
    return reportSave(savedList) && destinationSaved;
}

// Checks first whether the server already accepts the key, and installs it with the password if
// not. The profile is saved once a check has succeeded, so a failed or stopped pairing leaves the
// settings untouched. Failures reach the caller as exceptions.
QCoro::Task<> SyncViewModel::connectRemoteLocation(DestinationProfile profile, std::string password)
{
    using SetupError = RemoteLocationSetupService::SetupError;
    const QPointer<SyncViewModel> self(this);
    SyncConfiguration candidate = m_configuration;
    candidate.destination = profile;
    // Throws on an invalid profile before any pairing state exists.
    m_services.configurationValidator.validate(candidate);
    m_pairing.emplace();
    const std::stop_token stop = m_pairing->get_token();
    // Every way out, the model's own destruction included, ends the pairing state.
    const struct EndsPairing {
        QPointer<SyncViewModel> model;
        ~EndsPairing()
        {
            if (model) {
                model->m_pairing.reset();
                model->m_pairingEngine.reset();
            }
        }
    } endsPairing{self};
    // Called after the awaited steps, since a stop requested during one does not necessarily make
    // that step fail.
    const auto requireNoStop = [&] {
        if (stop.stop_requested())
            throw SetupError(SetupError::Case::pairingStopped);
    };

    const RemoteLocationSetupService& service = m_services.remoteLocationSetupService;
    // The service is captured by copy, so the background work does not reach into a model that may
    // be destroyed meanwhile.
    auto prepareKeys = [service, keyPath = candidate.sshKeyPath] { service.ensureKeyPair(keyPath); };
    co_await inBackground(self, std::move(prepareKeys));
    requireNoStop();
    bool alreadyPaired = true;
    try {
        QCoro::Task<> firstCheck = checkServerForPairing(candidate, stop);
        co_await std::move(firstCheck);
    } catch (const ViewModelGone&) {
        // Has to be caught ahead of the general handler, which would take it for a refused key and
        // go on with a model that is gone.
        throw;
    } catch (...) {
        alreadyPaired = false; // the server does not take the key yet; this error is dropped
    }
    // Also needed for the check itself: its pairingStopped was swallowed by the handler above, and
    // without this test a stop would lead on to installing the key.
    requireNoStop();
    if (!alreadyPaired) {
        if (password.empty())
            throw SetupError(SetupError::Case::passwordRequired);
        auto installKey = [service, profile, password, keyPath = candidate.sshKeyPath, stop] {
            service.installPublicKey(profile, password, keyPath, stop);
        };
        co_await inBackground(self, std::move(installKey));
        requireNoStop();
        // Confirms that the server now takes the key. This time an error is not caught, so the
        // profile is not saved.
        QCoro::Task<> secondCheck = checkServerForPairing(candidate, stop);
        co_await std::move(secondCheck);
    }
    if (!saveRemoteDestination(profile))
        throw std::runtime_error(m_errorMessage.value_or("The remote location could not be saved."));
}

// Runs the remote check with a new engine, kept in a member so that stopPairing can cancel it. The
// lambda shares ownership, which keeps the engine alive even when the pairing state is cleared
// first.
QCoro::Task<> SyncViewModel::checkServerForPairing(SyncConfiguration candidate, std::stop_token stop)
{
    using SetupError = RemoteLocationSetupService::SetupError;
    const QPointer<QObject> self(this);
    m_pairingEngine = makeEngine(candidate);
    auto check = [engine = m_pairingEngine] { engine->validateRemoteRsync(); };
    try {
        co_await inBackground(self, std::move(check));
    } catch (const ViewModelGone&) {
        throw;
    } catch (...) {
        // A stop shows as itself, not as the engine's cancellation.
        if (stop.stop_requested())
            throw SetupError(SetupError::Case::pairingStopped);
        throw;
    }
}

// Both are needed: the token reaches the key installation and the tests between steps, while
// cancelling the engine interrupts a check in progress. Without a pairing this does nothing.
void SyncViewModel::stopPairing()
{
    if (m_pairing)
        m_pairing->request_stop();
    if (m_pairingEngine)
        m_pairingEngine->cancel();
}

// For a local destination the change is applied twice, first to a copy and then to the
// configuration being saved, so it should do nothing beyond editing the profile it is given.
bool SyncViewModel::changeDestinationSetting(const std::function<void(DestinationProfile&)>& change)
{
    DestinationProfile profile = m_configuration.destination;
    change(profile);
    if (profile.kind == DestinationKind::remote)
        return saveRemoteDestination(profile);
    return changeDestination([&](SyncConfiguration& configuration) {
        // Skipped if the configuration has switched to another destination, whose settings must
        // not take over this change.
        if (configuration.destination.id == profile.id)
            change(configuration.destination);
    });
}

bool SyncViewModel::isDestinationAvailable() const
{
    return m_services.configurationValidator.isDestinationAvailable(m_configuration.destination);
}

// Captures where both folders live at this moment. A check stores it, and localVolumesDidChange
// compares it with a new one to see whether a mount concerned them.
FolderPlaces SyncViewModel::folderPlaces() const
{
    const DestinationProfile& destination = m_configuration.destination;
    return FolderPlaces{
        .source = VolumeIdentity::ofFolder(m_configuration.sourcePath),
        .destination = VolumeIdentity::ofFolder(destination.path),
        .destinationAvailable = isDestinationAvailable(),
    };
}

// Lists the remote destinations and adds the current local folder while it is available and not
// listed yet.
std::vector<DestinationProfile> SyncViewModel::destinationMenuProfiles() const
{
    std::vector<DestinationProfile> profiles = m_remoteDestinations;
    const DestinationProfile& current = m_configuration.destination;
    // Recomputed whenever localVolumeRevision changes: a drive that left takes its folder along.
    if (current.kind == DestinationKind::local && !current.path.empty() && isDestinationAvailable()
        && std::find(profiles.begin(), profiles.end(), current) == profiles.end())
        profiles.push_back(current);
    return profiles;
}

void SyncViewModel::localVolumesDidChange()
{
    // Raised even while busy, so that whatever depends on the revision is recomputed; the check
    // results are left alone during a run.
    assign(m_localVolumeRevision, m_localVolumeRevision + 1, Field::localVolumeRevision);
    if (isBusy())
        return;
    if (m_configuration.destination.kind != DestinationKind::local)
        return;
    // Snaps, loop devices and containers mount all the time; only the folders' own file
    // systems matter.
    if (m_check && m_check->places == folderPlaces())
        return;
    // Has to precede the message below, because the reset clears the error message.
    resetCheckResults();
    // The placeholder has no folder to miss; a message for it would greet every first start.
    if (m_configuration.destination.path.empty())
        return;
    const std::string unavailable = SyncConfigurationValidator::ValidationError(
        SyncConfigurationValidator::ValidationError::Case::localDestinationUnavailable,
        m_configuration.destination.path)
                                        .message();
    if (!isDestinationAvailable())
        setErrorMessage(unavailable);
    else if (m_errorMessage == unavailable)
        setErrorMessage(std::nullopt);
}

} // namespace vellora

#include "BackgroundWork.h"
#include "SyncViewModel.h"

#include <algorithm>

namespace vellora {

namespace {
std::string asFolderPath(std::string path)
{
    if (!path.ends_with('/'))
        path += '/';
    return path;
}
} // namespace

void SyncViewModel::chooseSource(std::string path)
{
    SyncConfiguration configuration = m_configuration;
    configuration.sourcePath = asFolderPath(std::move(path));
    configuration.sourceVolume = VolumeIdentity::ofFolder(configuration.sourcePath);
    assign(m_configuration, std::move(configuration), Field::configuration);
    assign(m_sourceIndexSummary, std::optional<LocalLibraryManifestGenerationSummary>(), Field::sourceIndexSummary);
    saveConfiguration();
    resetCheckResults();
}

void SyncViewModel::chooseLocalDestination(std::string path)
{
    SyncConfiguration configuration = m_configuration;
    const std::string folder = asFolderPath(std::move(path));
    configuration.destination = DestinationProfile{.id = Uuid::generate(),
        .name = "Local folder",
        .kind = DestinationKind::local,
        .user = std::nullopt,
        .host = std::nullopt,
        .port = std::nullopt,
        .path = folder,
        .volume = VolumeIdentity::ofFolder(folder)};
    assign(m_configuration, std::move(configuration), Field::configuration);
    resetRemoteRsyncStatus();
    saveConfiguration();
    resetCheckResults();
}

void SyncViewModel::selectDestination(const DestinationProfile& profile)
{
    if (profile == m_configuration.destination)
        return;
    SyncConfiguration configuration = m_configuration;
    configuration.destination = profile;
    assign(m_configuration, std::move(configuration), Field::configuration);
    resetRemoteRsyncStatus();
    saveConfiguration();
    resetCheckResults();
}

void SyncViewModel::saveRemoteDestination(const DestinationProfile& profile)
{
    if (profile.kind != DestinationKind::remote)
        return;
    std::vector<DestinationProfile> destinations = m_remoteDestinations;
    const auto saved = std::find_if(destinations.begin(), destinations.end(),
        [&](const DestinationProfile& candidate) { return candidate.id == profile.id; });
    if (saved != destinations.end())
        *saved = profile;
    else
        destinations.push_back(profile);
    assign(m_remoteDestinations, std::move(destinations), Field::remoteDestinations);
    m_services.remoteDestinationStore.save(m_remoteDestinations);
    selectDestination(profile);
}

void SyncViewModel::removeCurrentRemoteDestination()
{
    if (m_configuration.destination.kind != DestinationKind::remote)
        return;
    std::vector<DestinationProfile> destinations = m_remoteDestinations;
    std::erase_if(
        destinations, [&](const DestinationProfile& saved) { return saved.id == m_configuration.destination.id; });
    assign(m_remoteDestinations, std::move(destinations), Field::remoteDestinations);
    m_services.remoteDestinationStore.save(m_remoteDestinations);
    SyncConfiguration configuration = m_configuration;
    configuration.destination = DestinationProfile::defaultDestination();
    assign(m_configuration, std::move(configuration), Field::configuration);
    resetRemoteRsyncStatus();
    saveConfiguration();
    resetCheckResults();
}

QCoro::Task<> SyncViewModel::connectRemoteLocation(DestinationProfile profile, std::string password)
{
    const QPointer<QObject> self(this);
    SyncConfiguration candidate = m_configuration;
    candidate.destination = profile;
    m_services.configurationValidator.validate(candidate);
    const RemoteLocationSetupService& service = m_services.remoteLocationSetupService;
    auto prepareKeys = [service, keyPath = candidate.sshKeyPath] { service.ensureKeyPair(keyPath); };
    co_await inBackground(self, std::move(prepareKeys));
    auto checkServer = [engine = makeEngine(candidate)] { engine->validateRemoteRsync(); };
    bool alreadyPaired = true;
    try {
        co_await inBackground(self, checkServer);
    } catch (const ViewModelGone&) {
        throw;
    } catch (...) {
        alreadyPaired = false; // the server does not take the key yet; this error is dropped
    }
    if (!alreadyPaired) {
        if (password.empty())
            throw RemoteLocationSetupService::SetupError(
                RemoteLocationSetupService::SetupError::Case::passwordRequired);
        auto installKey = [service, profile, password, keyPath = candidate.sshKeyPath] {
            service.installPublicKey(profile, password, keyPath);
        };
        co_await inBackground(self, std::move(installKey));
        auto checkServerAgain = [engine = makeEngine(candidate)] { engine->validateRemoteRsync(); };
        co_await inBackground(self, std::move(checkServerAgain));
    }
    saveRemoteDestination(profile);
}

std::vector<DestinationProfile> SyncViewModel::destinationMenuProfiles() const
{
    std::vector<DestinationProfile> profiles = m_remoteDestinations;
    const DestinationProfile& current = m_configuration.destination;
    // Recomputed whenever localVolumeRevision changes: a drive that left takes its folder along.
    if (current.kind == DestinationKind::local && !current.path.empty()
        && m_services.configurationValidator.isDestinationAvailable(current)
        && std::find(profiles.begin(), profiles.end(), current) == profiles.end())
        profiles.push_back(current);
    return profiles;
}

void SyncViewModel::localVolumesDidChange()
{
    assign(m_localVolumeRevision, m_localVolumeRevision + 1, Field::localVolumeRevision);
    if (isBusy())
        return;
    if (m_configuration.destination.kind != DestinationKind::local)
        return;
    resetCheckResults();
    // The placeholder has no folder to miss; a message for it would greet every first start.
    if (!m_configuration.destination.path.empty()
        && !m_services.configurationValidator.isDestinationAvailable(m_configuration.destination))
        setErrorMessage(SyncConfigurationValidator::ValidationError(
            SyncConfigurationValidator::ValidationError::Case::localDestinationUnavailable,
            m_configuration.destination.path)
                            .message());
}

} // namespace vellora

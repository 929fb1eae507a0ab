#include "SyncViewModel.h"
#include "platform/drives/FolderIdentity.h"
#include "platform/drives/VolumeIdentity.h"

namespace vellora {

namespace {

/// What to record for a folder now: its drive when nothing is recorded, or the same drive with
/// the UUID and label that an older record lacks.
std::optional<VolumeIdentity> completedRecord(const std::optional<VolumeIdentity>& recorded, const std::string& folder)
{
    auto current = VolumeIdentity::ofFolder(folder);
    if (!recorded)
        return current;
    if (current && current->isSameVolume(*recorded)
        && (current->uuid != recorded->uuid || current->label != recorded->label))
        return current;
    return recorded;
}

/// A folder on the system's own disk, or in memory, is no drive worth naming.
std::optional<std::string> driveFileSystemText(const std::string& folder)
{
    const auto mount = mountHolding(folder);
    if (!mount)
        return std::nullopt;
    const FileSystemType fileSystem = FileSystemType::ofMount(*mount);
    const bool isDrive = mount->mountPoint != "/" && mount->source.starts_with("/dev/");
    if (!isDrive && fileSystem.keepsLinuxAttributes())
        return std::nullopt;
    return fileSystem.displayName() + " drive";
}

} // namespace

bool SyncViewModel::rememberVolumes()
{
    const SyncConfiguration checked = m_configuration;
    const auto source = completedRecord(checked.sourceVolume, checked.sourcePath);
    const bool localDestination = checked.destination.kind == DestinationKind::local;
    const auto destination
        = localDestination ? completedRecord(checked.destination.volume, checked.destination.path) : std::nullopt;
    if (source == checked.sourceVolume && (!localDestination || destination == checked.destination.volume))
        return false;
    // Only onto the folders that were validated: another process may have chosen others since.
    updateConfiguration([&](SyncConfiguration& configuration) {
        if (configuration.sourcePath == checked.sourcePath && configuration.sourceVolume == checked.sourceVolume)
            configuration.sourceVolume = source;
        DestinationProfile& profile = configuration.destination;
        if (localDestination && profile.id == checked.destination.id && profile.path == checked.destination.path
            && profile.volume == checked.destination.volume)
            profile.volume = destination;
    });
    return m_configuration != checked;
}

std::optional<DriveRelocation> SyncViewModel::driveRelocation() const
{
    const DestinationProfile& destination = m_configuration.destination;
    if (destination.kind == DestinationKind::local)
        if (auto moved
            = DriveRelocation::find(DriveRelocation::Folder::destination, destination.path, destination.volume))
            return moved;
    return DriveRelocation::find(
        DriveRelocation::Folder::source, m_configuration.sourcePath, m_configuration.sourceVolume);
}

bool SyncViewModel::followDrive()
{
    const auto relocation = driveRelocation();
    if (!relocation || isBusy())
        return false;
    const SyncConfiguration before = m_configuration;
    const SettingsSave saved = updateConfiguration([&](SyncConfiguration& configuration) {
        if (relocation->folder == DriveRelocation::Folder::source) {
            if (configuration.sourcePath != before.sourcePath)
                return;
            configuration.sourcePath = relocation->movedFolder;
            configuration.sourceVolume = relocation->volume;
        } else {
            DestinationProfile& destination = configuration.destination;
            if (destination.id != before.destination.id || destination.path != before.destination.path)
                return;
            destination.path = relocation->movedFolder;
            destination.volume = relocation->volume;
        }
    });
    resetCheckResults();
    setErrorMessage(std::nullopt);
    return reportSave(saved) && m_configuration != before;
}

std::optional<std::string> SyncViewModel::destinationFileSystemText() const
{
    const DestinationProfile& destination = m_configuration.destination;
    if (destination.kind == DestinationKind::remote) {
        if (!m_remoteFileSystem || m_remoteFileSystem->name.empty())
            return std::nullopt;
        return m_remoteFileSystem->displayName() + " on the server";
    }
    if (destination.path.empty())
        return std::nullopt;
    if (!m_localFileSystem || m_localFileSystem->folder != destination.path
        || m_localFileSystem->volumeRevision != m_localVolumeRevision)
        m_localFileSystem = LocalFileSystemLookup{.folder = destination.path,
            .volumeRevision = m_localVolumeRevision,
            .text = isDestinationAvailable() ? driveFileSystemText(destination.path) : std::nullopt};
    return m_localFileSystem->text;
}

} // namespace vellora

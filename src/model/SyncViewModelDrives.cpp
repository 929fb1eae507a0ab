/*
 * Moves the settings along with a drive that has relocated, and tells which file system the
 * destination is on. A remote destination relies on what a run reported, a local one on a lookup
 * kept until the folder or the volume revision changes.
 */
#include "SyncViewModel.h"
#include "sync/DestinationSettings.h"

namespace vellora {

std::optional<DriveRelocation> SyncViewModel::driveRelocation() const
{
    return m_settings.driveRelocation();
}

bool SyncViewModel::followDrive()
{
    const auto relocation = driveRelocation();
    if (!relocation || isBusy())
        return false;
    // Kept for the comparison at the end: success needs both a good save and a configuration that
    // really differs.
    const SyncConfiguration before = configuration();
    const SettingsSave saved
        = changeSettings([&](SettingsSession& settings) { return settings.followDrive(*relocation); });
    resetCheckResults();
    setErrorMessage(std::nullopt);
    return reportSave(saved) && configuration() != before;
}

std::optional<std::string> SyncViewModel::destinationFileSystemText() const
{
    const DestinationProfile& destination = configuration().destination;
    if (destination.kind == DestinationKind::remote) {
        if (!m_remoteFileSystem || m_remoteFileSystem->name.empty())
            return std::nullopt;
        return m_remoteFileSystem->displayName() + " on the server";
    }
    if (destination.path.empty())
        return std::nullopt;
    // An empty answer is cached too. If the drive is missing at revision 3, repeated calls return
    // nothing without looking again, until localVolumesDidChange raises the revision to 4.
    if (!m_localFileSystem || m_localFileSystem->folder != destination.path
        || m_localFileSystem->volumeRevision != m_localVolumeRevision)
        m_localFileSystem = LocalFileSystemLookup{.folder = destination.path,
            .volumeRevision = m_localVolumeRevision,
            .text = isDestinationAvailable() ? driveFileSystemText(destination.path) : std::nullopt};
    return m_localFileSystem->text;
}

} // namespace vellora

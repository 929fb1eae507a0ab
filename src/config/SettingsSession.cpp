/*
 * Keeps one process's copy of the settings and turns each choice of the user into a change of the
 * stored ones. Changes pass through updateConfiguration() or updateRemoteDestinations(), which run
 * a callback on the value just loaded and then replace the member with the result, so the copy
 * also picks up what other processes wrote. The callback may therefore see other settings than the
 * session last held, and methods acting on an earlier observation compare ids, paths or volumes
 * inside it before they write. runRefusal() joins validation, drive records and relocation into
 * one answer.
 */
#include "SettingsSession.h"

#include "SettingsUpdate.h"
#include "platform/drives/VolumeIdentity.h"

#include <algorithm>

namespace vellora {

namespace {

// "/media/u/Photos" becomes "/media/u/Photos/", a path that already ends in "/" stays as it is,
// and an empty one becomes "/".
std::string asFolderPath(std::string path)
{
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

/// Both saves in one: saved when both were, with the file either kept aside.
SettingsSave together(const SettingsSave& first, const SettingsSave& second)
{
    // When both saves kept a file aside, the first one's path is reported.
    return {first.saved && second.saved, first.damagedFileKept ? first.damagedFileKept : second.damagedFileKept};
}

/// What to record for a folder now: its drive when nothing is recorded, or the same drive with
/// the UUID and label that an older record lacks.
std::optional<VolumeIdentity> completedRecord(const std::optional<VolumeIdentity>& recorded, const std::string& folder)
{
    // A record is not exchanged for a different drive: with another volume at the folder, or none
    // identified, the old record comes back and isFolderInPlace() can still see the mismatch.
    auto current = VolumeIdentity::ofFolder(folder);
    if (!recorded)
        return current;
    if (current && current->isSameVolume(*recorded)
        && (current->uuid != recorded->uuid || current->label != recorded->label))
        return current;
    return recorded;
}

} // namespace

SettingsSession::SettingsSession(SettingsStores stores)
    : m_stores(std::move(stores))
{
    reload();
}

// Replaces all three members, so a change that could not be saved and held only in this session is
// lost here.
void SettingsSession::reload()
{
    m_configuration = m_stores.configuration.load();
    m_remoteDestinations = m_stores.remoteDestinations.load();
    m_history = m_stores.history.load();
}

DestinationHistory SettingsSession::destinationHistory() const
{
    const auto found = m_history.find(historyKey(m_configuration.destination));
    // A destination without an entry gets an empty history, not an error.
    return found == m_history.end() ? DestinationHistory{} : found->second;
}

SettingsSave SettingsSession::updateConfiguration(const std::function<void(SyncConfiguration&)>& change)
{
    auto [save, configuration] = updateSettings(m_stores.configuration, change);
    // Taken over whatever `save` says: this is what lets an unsaved change hold for the session.
    m_configuration = std::move(configuration);
    return save;
}

SettingsSave SettingsSession::updateRemoteDestinations(
    const std::function<void(std::vector<DestinationProfile>&)>& change)
{
    auto [save, destinations] = updateSettings(m_stores.remoteDestinations, change);
    m_remoteDestinations = std::move(destinations);
    return save;
}

SettingsSave SettingsSession::chooseSource(const std::string& folder)
{
    const std::string path = asFolderPath(folder);
    // Path and volume change together because isFolderInPlace() compares them later: a new path
    // beside the old drive's record would count as an unavailable folder.
    return updateConfiguration([&](SyncConfiguration& configuration) {
        configuration.sourcePath = path;
        configuration.sourceVolume = VolumeIdentity::ofFolder(path);
    });
}

SettingsSave SettingsSession::chooseLocalDestination(const std::string& folder)
{
    const std::string path = asFolderPath(folder);
    return updateConfiguration([&](SyncConfiguration& configuration) {
        // The fresh id makes this a new destination even when the same folder is chosen again, so
        // followDrive() and changeDestinationSetting() don't mistake it for the earlier one.
        configuration.destination = DestinationProfile{.id = Uuid::generate(),
            .name = "Local folder",
            .kind = DestinationKind::local,
            .user = std::nullopt,
            .host = std::nullopt,
            .port = std::nullopt,
            .path = path,
            .volume = VolumeIdentity::ofFolder(path)};
    });
}

SettingsSave SettingsSession::selectDestination(const DestinationProfile& profile)
{
    return updateConfiguration([&](SyncConfiguration& configuration) { configuration.destination = profile; });
}

SettingsSave SettingsSession::saveRemoteDestination(const DestinationProfile& profile)
{
    // A known id is overwritten in place and keeps its position in the list; an unknown one goes
    // to the end. The list and the choice are two separate updates, each under its own lock, and
    // the profile is chosen even when saving the list failed.
    const SettingsSave listed = updateRemoteDestinations([&](std::vector<DestinationProfile>& destinations) {
        const auto found = std::ranges::find(destinations, profile.id, &DestinationProfile::id);
        if (found != destinations.end())
            *found = profile;
        else
            destinations.push_back(profile);
    });
    return together(listed, selectDestination(profile));
}

SettingsSave SettingsSession::removeRemoteDestination(const Uuid& id)
{
    const SettingsSave listed = updateRemoteDestinations([&](std::vector<DestinationProfile>& destinations) {
        std::erase_if(destinations, [&](const auto& saved) { return saved.id == id; });
    });
    // Tests the session's copy, and the callback below tests the stored configuration again: if
    // another process has selected a different destination since, that choice stays.
    if (m_configuration.destination.id != id)
        return listed;
    return together(listed, updateConfiguration([&](SyncConfiguration& configuration) {
        if (configuration.destination.id == id)
            configuration.destination = DestinationProfile::defaultDestination();
    }));
}

// `change` first runs on a copy, whose resulting kind and id decide where it is saved. For a local
// destination it then runs a second time, on the stored profile, so it must give the same result
// when repeated and must not alter the id, or the comparison fails and nothing changes.
SettingsSave SettingsSession::changeDestinationSetting(const std::function<void(DestinationProfile&)>& change)
{
    DestinationProfile profile = m_configuration.destination;
    change(profile);
    if (profile.kind == DestinationKind::remote)
        return saveRemoteDestination(profile);
    return updateConfiguration([&](SyncConfiguration& configuration) {
        if (configuration.destination.id == profile.id)
            change(configuration.destination);
    });
}

std::optional<DriveRelocation> SettingsSession::driveRelocation() const
{
    const DestinationProfile& destination = m_configuration.destination;
    // The destination is asked about first, the source only when the destination is remote or
    // yields no relocation. If both drives moved, the source's turns up on the next call, after
    // the destination was followed.
    if (destination.kind == DestinationKind::local)
        if (auto moved
            = DriveRelocation::find(DriveRelocation::Folder::destination, destination.path, destination.volume))
            return moved;
    return DriveRelocation::find(
        DriveRelocation::Folder::source, m_configuration.sourcePath, m_configuration.sourceVolume);
}

SettingsSave SettingsSession::followDrive(const DriveRelocation& relocation)
{
    const SyncConfiguration before = m_configuration;
    // An early return in the callback leaves the loaded configuration as it was; it is still saved
    // and taken into the session.
    return updateConfiguration([&](SyncConfiguration& configuration) {
        if (relocation.folder == DriveRelocation::Folder::source) {
            if (configuration.sourcePath != before.sourcePath)
                return;
            configuration.sourcePath = relocation.movedFolder;
            configuration.sourceVolume = relocation.volume;
        } else {
            DestinationProfile& destination = configuration.destination;
            if (destination.id != before.destination.id || destination.path != before.destination.path)
                return;
            destination.path = relocation.movedFolder;
            destination.volume = relocation.volume;
        }
    });
}

bool SettingsSession::rememberVolumes()
{
    const SyncConfiguration checked = m_configuration;
    const auto source = completedRecord(checked.sourceVolume, checked.sourcePath);
    const bool localDestination = checked.destination.kind == DestinationKind::local;
    const auto destination
        = localDestination ? completedRecord(checked.destination.volume, checked.destination.path) : std::nullopt;
    // With nothing to add, neither the lock is taken nor the settings written.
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
    // Compares the whole configuration, so it is also true when the update merely brought in
    // another process's change; runRefusal() relies on this to validate again.
    return m_configuration != checked;
}

std::optional<std::string> SettingsSession::runRefusal(const SyncConfigurationValidator& validator)
{
    try {
        // Validation comes before remembering: a folder without a record must first pass the test
        // for a left-behind mount point, or the wrong file system would be recorded as its drive.
        validator.validateForRun(m_configuration);
        // Remembering re-reads the settings, which another process may have changed.
        if (rememberVolumes())
            validator.validateForRun(m_configuration);
    } catch (const SyncConfigurationValidator::ValidationError& error) {
        // A drive found at another place explains the refusal better than a missing folder, so its
        // question replaces the validator's message.
        const auto relocation = driveRelocation();
        return relocation ? relocation->question() : error.message();
    }
    return std::nullopt;
}

std::optional<std::string> SettingsSession::problemOf(const SettingsSave& save) const
{
    // Checked first, so a failed save hides the notice of a file kept aside when both apply.
    if (!save.saved)
        return "The change could not be saved: the settings folder "
            + m_stores.configuration.settings().folder().string()
            + " cannot be written. It holds only until Vellora Sync closes.";
    if (save.damagedFileKept)
        return "Saved settings that could not be read were kept as " + save.damagedFileKept->string()
            + ", and replaced.";
    return std::nullopt;
}

} // namespace vellora

#include "DriveRelocation.h"

#include "PathComponents.h"

namespace vellora {

std::string DriveRelocation::question() const
{
    return "Drive " + volume.driveName() + " is now at " + volume.mountPoint + ". Use it?";
}

std::optional<DriveRelocation> DriveRelocation::find(
    Folder which, const std::string& folder, const std::optional<VolumeIdentity>& recorded)
{
    if (!recorded || folder.empty())
        return std::nullopt;
    const std::string chosen = folderAsWritten(folder);
    if (!isPathAtOrBelow(chosen, recorded->mountPoint))
        return std::nullopt;
    if (const auto current = VolumeIdentity::ofFolder(chosen); current && current->isSameVolume(*recorded))
        return std::nullopt;
    auto moved = recorded->mountedElsewhere();
    if (!moved)
        return std::nullopt;
    const std::string below = recorded->mountPoint == "/" ? chosen : chosen.substr(recorded->mountPoint.size());
    std::string movedFolder = (moved->mountPoint == "/" ? "" : moved->mountPoint) + below;
    if (!movedFolder.ends_with('/'))
        movedFolder += '/';
    return DriveRelocation{.folder = which, .volume = std::move(*moved), .movedFolder = std::move(movedFolder)};
}

} // namespace vellora

/*
 * Derives the short names under which a destination is shown. Both functions give a remote
 * destination its profile name and otherwise look for a mounted drive's name in the path; they
 * differ in the fallback, a fixed label or the folder itself. The path is examined as text, so the
 * drive need not be mounted.
 */
#include "DestinationTitle.h"

#include "PathComponents.h"

#include <filesystem>
#include <vector>

namespace vellora {

namespace {
/// The volume name in a path under a mount folder for removable drives, or empty.
std::string driveName(const std::string& path)
{
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(path))
        if (part != "/" && !part.empty())
            parts.push_back(part.string());
    // "/Volumes/Backup/Music" gives "Backup", and "/run/media/ana/Disk/x" matches "media" at index
    // 1 and gives "Disk". A path that ends before the name gives an empty string.
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (parts[index] == "Volumes")
            return index + 1 < parts.size() ? parts[index + 1] : std::string();
        // Linux mounts a drive at /media/<user>/<name> or /run/media/<user>/<name>.
        const bool mediaRoot = parts[index] == "media" && (index == 0 || (index == 1 && parts[0] == "run"));
        if (mediaRoot)
            return index + 2 < parts.size() ? parts[index + 2] : std::string();
    }
    return {};
}
} // namespace

std::string destinationTitle(const DestinationProfile& profile)
{
    if (profile == DestinationProfile::defaultDestination())
        return "Choose Destination";
    if (profile.kind == DestinationKind::remote)
        return profile.name;
    const std::string volume = driveName(profile.path);
    return volume.empty() ? "Local Folder" : volume;
}

std::string spaceOwnerName(const DestinationProfile& profile)
{
    if (profile.kind == DestinationKind::remote)
        return profile.name;
    if (const std::string volume = driveName(profile.path); !volume.empty())
        return volume;
    return folderAsWritten(profile.path);
}

} // namespace vellora

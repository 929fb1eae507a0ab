#include "DestinationTitle.h"

#include "PathComponents.h"

#include <filesystem>
#include <vector>

namespace vellora {

std::string driveNameIn(const std::string& path)
{
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(path))
        if (part != "/" && !part.empty())
            parts.push_back(part.string());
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

std::string destinationTitle(const DestinationProfile& profile)
{
    if (profile == DestinationProfile::defaultDestination())
        return "Choose Destination";
    if (profile.kind == DestinationKind::remote)
        return profile.name;
    if (const std::string volume = driveNameIn(profile.path); !volume.empty())
        return volume;
    const std::filesystem::path folder = std::filesystem::path(profile.path).lexically_normal();
    const std::string name = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
    return name.empty() ? folderAsWritten(profile.path) : name;
}

std::string spaceOwnerName(const DestinationProfile& profile)
{
    if (profile.kind == DestinationKind::remote)
        return profile.name;
    if (const std::string volume = driveNameIn(profile.path); !volume.empty())
        return volume;
    return folderAsWritten(profile.path);
}

} // namespace vellora

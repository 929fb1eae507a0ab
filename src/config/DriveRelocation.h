#pragma once

#include "platform/drives/VolumeIdentity.h"

#include <optional>
#include <string>

namespace vellora {

/// A remembered drive that is mounted at another place than the one recorded with a folder on
/// it, as when /media/u/MUSIC becomes /media/u/MUSIC1 because the old folder was left behind.
struct DriveRelocation {
    enum class Folder { source, destination };

    Folder folder;
    /// The drive as it is mounted now.
    VolumeIdentity volume;
    /// The chosen folder at the drive's new place, ending with "/".
    std::string movedFolder;

    /// "Drive MUSIC is now at /media/u/MUSIC1. Use it?"
    std::string question() const;

    /// Where `folder`, chosen on the `recorded` drive, is now when that drive is not at its
    /// recorded place but mounted at another; none otherwise.
    static std::optional<DriveRelocation> find(
        Folder which, const std::string& folder, const std::optional<VolumeIdentity>& recorded);

    friend bool operator==(const DriveRelocation&, const DriveRelocation&) = default;
};

} // namespace vellora

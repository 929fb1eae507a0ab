#pragma once

#include <optional>
#include <string>

namespace vellora {

/// Which mounted file system a chosen folder lives on, remembered with the choice: on Linux an
/// unplugged drive leaves its mount-point folder behind, so a folder that exists is not yet the
/// folder the user chose.
struct VolumeIdentity {
    std::string mountPoint;
    std::string fileSystemType;
    /// The mounted device or share; compared only when the file system has no UUID.
    std::string source;
    std::optional<std::string> uuid;

    /// The file system that holds the existing folder `folder` now; none when it cannot be told.
    static std::optional<VolumeIdentity> ofFolder(const std::string& folder);

    /// The same file system at the same place, as after unplugging and plugging a drive again.
    bool isSameVolume(const VolumeIdentity& other) const;

    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;
};

/// For a folder chosen before volumes were remembered: whether it looks like what an unmounted
/// drive leaves behind, an empty folder at or below a place where drives are mounted
/// (/etc/fstab, /media, /run/media, /mnt) while that place holds no mounted file system.
bool looksLikeLeftBehindMountPoint(const std::string& folder);

} // namespace vellora

#pragma once

#include "MountTable.h"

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
    /// The file system's own UUID, or the serial of FAT and exFAT: from /dev/disk/by-uuid or,
    /// where the system has none, read from the device.
    std::optional<std::string> uuid;
    /// The file system's name for itself ("MUSIC"), where it has one.
    std::optional<std::string> label;

    /// The file system that holds the existing folder `folder` now; none when it cannot be told.
    static std::optional<VolumeIdentity> ofFolder(const std::string& folder);
    static VolumeIdentity ofMount(const MountEntry& mount);

    /// Whether this, the file system at a folder now, is the `recorded` one at the same place,
    /// as after unplugging and plugging a drive again. A recorded UUID must be there again; a
    /// record without one (saved before UUIDs were read from devices) is matched by device.
    bool isSameVolume(const VolumeIdentity& recorded) const;

    /// The recorded drive mounted at another place now, found by its UUID; none when it has no
    /// UUID or is not mounted elsewhere.
    std::optional<VolumeIdentity> mountedElsewhere() const;

    /// The drive's name for the user: its label, or the last component of its mount point.
    std::string driveName() const;

    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;
};

/// Whether `mount` is a FUSE drive (exfat-fuse, ntfs-3g) of which nothing the system tells
/// names both the file system and the identity, as for a desktop user where udev keeps no
/// record: how it stores names, and which drive it is, would be guesses.
bool isUnidentifiedFuseDrive(const MountEntry& mount);

/// For a folder chosen before volumes were remembered: whether it looks like what an unmounted
/// drive leaves behind, an empty folder at or below a place where drives are mounted
/// (/etc/fstab, /media, /run/media, /mnt) while that place holds no mounted file system.
bool looksLikeLeftBehindMountPoint(const std::string& folder);

} // namespace vellora

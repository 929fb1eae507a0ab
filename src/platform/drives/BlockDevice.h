#pragma once

#include <optional>
#include <string>

namespace vellora {

/// What a block device's file system says of itself, read from its superblock.
struct BlockDeviceProbe {
    /// libblkid's name of the file system: "vfat", "exfat", "ntfs", "ext4"…
    std::string type;
    /// The UUID, or the volume serial of FAT and exFAT ("7FFF-7930").
    std::optional<std::string> uuid;
    std::optional<std::string> label;
    /// "FAT32", "FAT16"…, where the file system tells one.
    std::optional<std::string> version;
};

namespace BlockDevice {

/// Reads the file system on `device` (a /dev path); where the device cannot be read (a desktop
/// user, not in the disk group), what udev's database says of it, then the blkid cache. None
/// when nothing tells.
std::optional<BlockDeviceProbe> probe(const std::string& device);

} // namespace BlockDevice

} // namespace vellora

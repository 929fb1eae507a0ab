/*
 * Finds a block device's file system type, UUID, label and version by asking up to three sources
 * in turn: the superblock, udev's database and libblkid's cache. The first source that knows the
 * type answers alone; results are not merged, so a label it lacks is not filled in from the next
 * one. In each source a missing or empty value becomes none, and a missing type means that source
 * has no answer.
 */
#include "BlockDevice.h"

#include <blkid/blkid.h>
#include <charconv>
#include <cstdlib>
#include <libudev.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace vellora::BlockDevice {

namespace {

std::optional<std::string> valueOf(blkid_probe probe, const char* name)
{
    const char* value = nullptr;
    if (blkid_probe_lookup_value(probe, name, &value, nullptr) != 0 || !value || !*value)
        return std::nullopt;
    // Copied because libblkid's pointer belongs to the probe, which is freed when probeSuperblock
    // returns.
    return std::string(value);
}

std::optional<BlockDeviceProbe> probeSuperblock(const std::string& device)
{
    const std::unique_ptr<std::remove_pointer_t<blkid_probe>, decltype(&blkid_free_probe)> probe(
        blkid_new_probe_from_filename(device.c_str()), &blkid_free_probe);
    if (!probe)
        return std::nullopt;
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(
        probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
    // Zero means that one file system was recognised. Nothing found, conflicting signatures and
    // read errors give other values, and each of them sends the caller on to udev's database.
    if (blkid_do_safeprobe(probe.get()) != 0)
        return std::nullopt;
    const auto type = valueOf(probe.get(), "TYPE");
    if (!type)
        return std::nullopt;
    return BlockDeviceProbe{
        .type = *type,
        .uuid = valueOf(probe.get(), "UUID"),
        .label = valueOf(probe.get(), "LABEL"),
        .version = valueOf(probe.get(), "VERSION"),
    };
}

/// udev's "\x20"-escaped form of a value, as the file system gave it.
std::string decodedUdevValue(std::string_view encoded)
{
    std::string decoded;
    while (!encoded.empty()) {
        unsigned byte = 0;
        const char* digits = encoded.data() + 2;
        // Both digits must parse: "My\x20Disk" becomes "My Disk", while in "\x2g" parsing stops
        // after one digit, so the backslash is kept as an ordinary character and the scan moves on
        // by one.
        if (encoded.starts_with("\\x") && encoded.size() >= 4
            && std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
            decoded += static_cast<char>(byte);
            encoded.remove_prefix(4);
        } else {
            decoded += encoded.front();
            encoded.remove_prefix(1);
        }
    }
    return decoded;
}

/// What udev's database says of the device, which every user may read: udev probed it as root
/// when it appeared.
std::optional<BlockDeviceProbe> fromUdevDatabase(const std::string& device)
{
    struct stat status { };
    // stat follows links, so a /dev/disk/by-uuid link leads to the device it names. The lookup
    // below uses st_rdev, the number of that device itself, where st_dev would be that of the file
    // system holding the node.
    if (::stat(device.c_str(), &status) != 0 || !S_ISBLK(status.st_mode))
        return std::nullopt;
    const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), &udev_unref);
    if (!context)
        return std::nullopt;
    const std::unique_ptr<udev_device, decltype(&udev_device_unref)> entry(
        udev_device_new_from_devnum(context.get(), 'b', status.st_rdev), &udev_device_unref);
    if (!entry)
        return std::nullopt;
    // The plain values have spaces and odd characters replaced; the encoded ones keep them.
    const auto property = [&](const char* encodedName, const char* name) -> std::optional<std::string> {
        if (encodedName)
            if (const char* value = udev_device_get_property_value(entry.get(), encodedName); value && *value)
                return decodedUdevValue(value);
        const char* value = udev_device_get_property_value(entry.get(), name);
        return value && *value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto type = property(nullptr, "ID_FS_TYPE");
    if (!type)
        return std::nullopt;
    return BlockDeviceProbe{
        .type = *type,
        .uuid = property("ID_FS_UUID_ENC", "ID_FS_UUID"),
        .label = property("ID_FS_LABEL_ENC", "ID_FS_LABEL"),
        .version = property(nullptr, "ID_FS_VERSION"),
    };
}

std::optional<BlockDeviceProbe> fromCache(const std::string& device)
{
    blkid_cache cache = nullptr;
    if (blkid_get_cache(&cache, nullptr) != 0)
        return std::nullopt;
    const auto tag = [&](const char* name) -> std::optional<std::string> {
        char* value = blkid_get_tag_value(cache, name, device.c_str());
        if (!value)
            return std::nullopt;
        std::string text(value);
        // libblkid allocates this string for the caller, unlike the probe's values, which stay its
        // own.
        std::free(value);
        return text.empty() ? std::nullopt : std::optional(text);
    };
    const auto type = tag("TYPE");
    std::optional<BlockDeviceProbe> found;
    if (type)
        found = BlockDeviceProbe{.type = *type, .uuid = tag("UUID"), .label = tag("LABEL"), .version = std::nullopt};
    // The tag lookups go through this cache, so it is let go only after the last of them; the
    // result holds its own copies.
    blkid_put_cache(cache);
    return found;
}

} // namespace

std::optional<BlockDeviceProbe> probe(const std::string& device)
{
    // A mount's source may also be a word such as "tmpfs" or a share such as "host:/export"; those
    // end here, before a source is asked.
    if (!device.starts_with("/dev/"))
        return std::nullopt;
    if (auto read = probeSuperblock(device))
        return read;
    if (auto known = fromUdevDatabase(device))
        return known;
    return fromCache(device);
}

} // namespace vellora::BlockDevice

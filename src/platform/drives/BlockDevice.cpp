/*
 * Identifies the file system on a device through libblkid, first from the superblock itself and,
 * when that yields no type, from blkid's cache. Both ways fill the same structure, but an answer
 * from the cache carries no version.
 */
#include "BlockDevice.h"

#include <blkid/blkid.h>
#include <cstdlib>
#include <memory>

namespace vellora::BlockDevice {

namespace {

std::optional<std::string> valueOf(blkid_probe probe, const char* name)
{
    const char* value = nullptr;
    // A lookup returns 0 on success. An empty value counts as absent, so callers never meet an
    // empty label or UUID.
    if (blkid_probe_lookup_value(probe, name, &value, nullptr) != 0 || !value || !*value)
        return std::nullopt;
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
    // Safe probing returns 0 only for one unambiguous result; nothing found, several conflicting
    // signatures and a read error all end here.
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
        // blkid_get_tag_value hands over allocated memory, so the text is copied and the original
        // freed here.
        std::free(value);
        return text.empty() ? std::nullopt : std::optional(text);
    };
    const auto type = tag("TYPE");
    std::optional<BlockDeviceProbe> found;
    if (type)
        found = BlockDeviceProbe{.type = *type, .uuid = tag("UUID"), .label = tag("LABEL"), .version = std::nullopt};
    // This frees the cache, so every tag must have been read and copied before it.
    blkid_put_cache(cache);
    return found;
}

} // namespace

std::optional<BlockDeviceProbe> probe(const std::string& device)
{
    // Sources such as "tmpfs" or "host:/export" name no device and are turned away before libblkid
    // is asked.
    if (!device.starts_with("/dev/"))
        return std::nullopt;
    if (auto read = probeSuperblock(device))
        return read;
    return fromCache(device);
}

} // namespace vellora::BlockDevice

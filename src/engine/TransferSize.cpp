/*
 * Adds up what a checked synchronization writes and frees, then decides whether it fits. `measure`
 * reads the sizes from disk, and `ensureFits` compares them with the free space, ending in
 * silence, a line for the log or an exception.
 */
#include "TransferSize.h"

#include "SyncEngineError.h"
#include "platform/text/ByteCount.h"

#include <sys/stat.h>

namespace vellora {

namespace {
std::int64_t sizeOf(const std::filesystem::path& file)
{
    struct stat status { };
    if (::lstat(file.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return 0;
    return status.st_size;
}
} // namespace

TransferSize TransferSize::measure(const SyncPreview& preview, const std::filesystem::path& sourceFolder,
    const std::optional<std::filesystem::path>& localDestinationFolder)
{
    TransferSize size;
    for (const auto* list : {&preview.newFiles, &preview.modifiedFiles})
        for (const std::string& path : *list) {
            const std::int64_t bytes = sizeOf(sourceFolder / path);
            // A path listed twice is counted once, as `emplace` reports false the second time.
            if (size.fileBytes.emplace(path, bytes).second)
                size.bytesToWrite += bytes;
        }
    for (const auto* list : {&preview.deletedFiles, &preview.systemCleanup})
        for (const std::string& path : *list) {
            // One deletion at a remote destination is enough to make the freed bytes unknown.
            if (localDestinationFolder)
                size.bytesFreed += sizeOf(*localDestinationFolder / path);
            else
                size.bytesFreedKnown = false;
        }
    return size;
}

std::optional<std::string> TransferSize::ensureFits(std::optional<std::int64_t> freeBytes,
    const std::string& destinationName, std::optional<std::int64_t> keptVersionBytes) const
{
    if (!freeBytes)
        return "The destination did not say how much space is free: writing " + formatByteCount(bytesToWrite)
            + " without knowing that it fits.";
    // Deleted and replaced files move into the versions folder: they free nothing.
    const std::int64_t needed = keptVersionBytes ? bytesToWrite : neededBytes();
    // Writing 10 GB and freeing 4 GB needs 6 GB, but the full 10 GB when versions are kept.
    if (needed <= *freeBytes)
        return std::nullopt;
    // Here `needed` ignores the unknown gain from deletions, so exceeding the free space proves
    // nothing yet.
    if (!bytesFreedKnown && !keptVersionBytes)
        return "Writes " + formatByteCount(bytesToWrite) + ", " + formatByteCount(*freeBytes) + " free on "
            + destinationName + ": it fits only if the deletions free enough space first.";
    throw SyncEngineError(
        SyncEngineError::NotEnoughSpace{needed, *freeBytes, destinationName, keptVersionBytes.value_or(0)});
}

} // namespace vellora

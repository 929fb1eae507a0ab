/*
 * Judges from a preview's counts whether a synchronization deletes so much that it needs a
 * warning, and words that warning. `judge` weighs the deletions against what the destination holds
 * now, then against the count it is expected to keep; the fields it fills decide which sentence
 * `warning` returns.
 */
#include "MassDeletion.h"

namespace vellora {

namespace {
constexpr std::int64_t kMinimumMassDeletion = 20;
}

std::optional<MassDeletion> MassDeletion::judge(
    const SyncPreview& preview, std::int64_t sourceFileCount, std::optional<std::int64_t> expected)
{
    const auto deleted = static_cast<std::int64_t>(preview.deletedFiles.size());
    // Modified files are at both ends; new ones only in the source, deleted ones only at the destination.
    const std::int64_t atDestination = sourceFileCount - static_cast<std::int64_t>(preview.newFiles.size()) + deleted;
    const bool sourceIsEmpty = sourceFileCount == 0;
    // With 100 source files, 10 of them new, and 90 deletions, the destination held 100 - 10 + 90
    // = 180, and 90 * 2 >= 180 just qualifies.
    if (deleted > 0 && (sourceIsEmpty || (deleted >= kMinimumMassDeletion && deleted * 2 >= atDestination)))
        return MassDeletion{deleted, atDestination, sourceIsEmpty, std::nullopt, sourceFileCount};
    // An empty source has returned above, hence the plain false. With 100 expected and 45 left,
    // one deletion is enough: 55 are gone and 45 * 2 < 100.
    if (deleted > 0 && expected && *expected - sourceFileCount >= kMinimumMassDeletion
        && sourceFileCount * 2 < *expected)
        return MassDeletion{deleted, atDestination, false, expected, sourceFileCount};
    return std::nullopt;
}

std::string MassDeletion::warning() const
{
    if (expectedFileCount)
        return "The destination had " + std::to_string(*expectedFileCount)
            + " files at its last verified sync; after this run it would have " + std::to_string(remainingFileCount)
            + ".";
    if (sourceIsEmpty)
        return "The source folder holds no files: this synchronization deletes every file at the destination ("
            + std::to_string(deletedFileCount) + ").";
    return "This synchronization deletes " + std::to_string(deletedFileCount) + " of the "
        + std::to_string(destinationFileCount) + " files at the destination.";
}

} // namespace vellora

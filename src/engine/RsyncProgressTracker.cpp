/*
 * Measures a run against its preview: the constructor gives each previewed path one flag bit per
 * kind of change and counts what to expect, record() ticks paths off as they finish, and
 * progress() divides the completed files by the expected ones. The order of the six kinds must be
 * the same in the constructor's lists, the counts and summaryOf().
 */
#include "RsyncProgressTracker.h"

#include <bit>

namespace vellora {

namespace {

std::size_t pathCount(const SyncPreview& preview)
{
    return preview.newFiles.size() + preview.modifiedFiles.size() + preview.newFolders.size()
        + preview.deletedFiles.size() + preview.deletedFolders.size() + preview.systemCleanup.size();
}

} // namespace

RsyncProgressTracker::RsyncProgressTracker(const SyncPreview& preview)
    : m_paths(pathCount(preview))
{
    const std::array<const std::vector<std::string>*, kKinds> lists{&preview.newFiles, &preview.modifiedFiles,
        &preview.newFolders, &preview.deletedFiles, &preview.deletedFolders, &preview.systemCleanup};
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        const auto bit = static_cast<std::uint8_t>(1u << kind);
        for (const auto& path : *lists[kind]) {
            std::uint8_t& flags = m_paths.insert(path);
            // A path repeated within one list is expected once; under two kinds, it counts for
            // both.
            if ((flags & bit) == 0) {
                flags = static_cast<std::uint8_t>(flags | bit);
                ++m_expectedCounts[kind];
            }
        }
    }
}

bool RsyncProgressTracker::record(std::string_view path)
{
    std::uint8_t* flags = m_paths.find(path);
    // Paths outside the preview and repeated reports change no count.
    if (!flags || (*flags & kCompleted) != 0)
        return false;
    *flags = static_cast<std::uint8_t>(*flags | kCompleted);
    // The lowest set bit gives the kind: flags with bit 3 as the lowest count a deleted file.
    ++m_completedCounts[static_cast<std::size_t>(std::countr_zero(*flags))];
    return true;
}

void RsyncProgressTracker::markAllCompleted()
{
    // Flags are set along with the counts, so a later record() cannot count a path again.
    m_paths.forEach([](std::uint8_t& flags) { flags = static_cast<std::uint8_t>(flags | kCompleted); });
    m_completedCounts = m_expectedCounts;
}

SyncSummary RsyncProgressTracker::summaryOf(const Counts& counts)
{
    return {counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]};
}

std::optional<double> RsyncProgressTracker::progress() const
{
    const auto expected = expectedFileCount();
    // With no files expected there is no fraction to give, and no division by zero.
    if (expected < 1)
        return std::nullopt;
    return static_cast<double>(completedFileCount()) / static_cast<double>(expected);
}

} // namespace vellora

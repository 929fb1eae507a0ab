#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

/// Counts of the six kinds of change a synchronization makes.
struct SyncSummary {
    std::int64_t newFiles = 0;
    std::int64_t modifiedFiles = 0;
    std::int64_t newFolders = 0;
    std::int64_t deletedFiles = 0;
    std::int64_t deletedFolders = 0;
    std::int64_t systemCleanup = 0;

    /// The file items the progress display counts; folders are left out.
    std::int64_t fileCount() const { return newFiles + modifiedFiles + deletedFiles + systemCleanup; }

    friend bool operator==(const SyncSummary&, const SyncSummary&) = default;
};

/// What a dry run says a synchronization would change: paths relative to the transfer root as
/// rsync printed them, folders ending with "/", in output order.
struct SyncPreview {
    std::vector<std::string> newFiles;
    std::vector<std::string> modifiedFiles;
    std::vector<std::string> newFolders;
    std::vector<std::string> deletedFiles;
    std::vector<std::string> deletedFolders;
    std::vector<std::string> systemCleanup;
    /// Items that stay but whose times or permissions change (".d..t......"), which no count
    /// shows.
    std::int64_t attributeUpdates = 0;

    bool hasChanges() const
    {
        return !newFiles.empty() || !modifiedFiles.empty() || !newFolders.empty() || !deletedFiles.empty()
            || !deletedFolders.empty() || !systemCleanup.empty();
    }

    /// Whether a mirror would leave the destination exactly as it is.
    bool changesNothing() const { return !hasChanges() && attributeUpdates == 0; }

    SyncSummary summary() const
    {
        const auto count = [](const std::vector<std::string>& list) { return static_cast<std::int64_t>(list.size()); };
        return {count(newFiles), count(modifiedFiles), count(newFolders), count(deletedFiles), count(deletedFolders),
            count(systemCleanup)};
    }

    /// Every deletion: files, folders and clutter.
    std::int64_t deletionCount() const
    {
        return static_cast<std::int64_t>(deletedFiles.size() + deletedFolders.size() + systemCleanup.size());
    }

    /// Calls `visit` with every deletion: files, folders, then clutter.
    template <typename Visit> void forEachDeletion(Visit visit) const
    {
        for (const auto* list : {&deletedFiles, &deletedFolders, &systemCleanup})
            for (const std::string& path : *list)
                visit(path);
    }

    friend bool operator==(const SyncPreview&, const SyncPreview&) = default;
};

} // namespace vellora

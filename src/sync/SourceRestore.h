#pragma once

#include "engine/StoredNamePlan.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// Library files whose audio looks damaged, replaced by their copies fetched from the
/// destination once those are judged whole. A file that no longer looks damaged, or whose copy
/// is missing or damaged too, is left as it is; a replaced file goes to the Trash, never away.
struct SourceRestore {
    struct NotRestored {
        std::string path;
        /// "its copy at the destination looks damaged too (audio checksum does not match)", …
        std::string reason;
        friend bool operator==(const NotRestored&, const NotRestored&) = default;
    };

    /// Library paths, in the order asked for.
    std::vector<std::string> restored;
    std::vector<NotRestored> notRestored;

    /// Restores each of `files` (its library path below `library`, and the stored path of its
    /// copy fetched below `fetchedFolder`, on the library's drive), judging a few at a time;
    /// `moveToTrash` takes a library file away and says whether it could. None when `stopped`
    /// said so before anything changed; once the files are judged, the rest is a few renames.
    static std::optional<SourceRestore> carryOut(const std::vector<StoredNamePlan::MappedName>& files,
        const std::filesystem::path& fetchedFolder, const std::filesystem::path& library,
        const std::function<bool()>& stopped, const std::function<bool(const std::filesystem::path&)>& moveToTrash);

    /// One line for each file.
    std::vector<std::string> logLines() const;
    /// "Restored 2 files from the destination", or "Restored 1 of 2 files from the destination".
    std::string title() const;
    /// Where the damaged files went, and the files left as they were with their reasons.
    std::string detail() const;
    bool leavesSomething() const { return !notRestored.empty(); }
};

} // namespace vellora

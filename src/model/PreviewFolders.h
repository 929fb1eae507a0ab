#pragma once

#include "engine/SyncPreview.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

/// What a check found in one folder of the library, as the preview lists it: an album's
/// changes together instead of rsync's line per item.
struct PreviewFolder {
    enum class Change { added, changed, deleted, cleanup };
    struct Item {
        std::string name;
        Change change;
        friend bool operator==(const Item&, const Item&) = default;
    };

    /// Relative to the library; "" for its top.
    std::string folder;
    /// Files, and folders deleted whole (their name ends with "/"), in rsync's order.
    std::vector<Item> items;

    std::int64_t count(Change change) const;
    /// "4 new · 1 changed · 2 deleted · 1 clean-up", leaving out what is 0.
    std::string countsText() const;
    friend bool operator==(const PreviewFolder&, const PreviewFolder&) = default;
};

/// The preview's items by folder, folders in path order. New folders are not listed: the files
/// in them are.
std::vector<PreviewFolder> previewFolders(const SyncPreview& preview);

} // namespace vellora

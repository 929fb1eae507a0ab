/*
 * Regroups the flat path lists of a check by parent folder, so that changes to one album stand
 * together. Each path is split at its last slash into a folder and an item name, and the folders
 * come out in the map's order.
 */
#include "PreviewFolders.h"

#include <algorithm>
#include <map>

namespace vellora {

std::int64_t PreviewFolder::count(Change change) const
{
    return std::ranges::count(items, change, &Item::change);
}

std::string PreviewFolder::countsText() const
{
    std::string text;
    // Adds a part only for a count above 0, with the separator only once something precedes it.
    const auto add = [&](Change change, const char* what) {
        if (const std::int64_t number = count(change); number > 0)
            text += (text.empty() ? "" : " \u00B7 ") + std::to_string(number) + " " + what;
    };
    add(Change::added, "new");
    add(Change::changed, "changed");
    add(Change::deleted, "deleted");
    add(Change::cleanup, "clean-up");
    return text;
}

std::vector<PreviewFolder> previewFolders(const SyncPreview& preview)
{
    std::map<std::string, PreviewFolder> folders;
    const auto place = [&](const std::vector<std::string>& paths, PreviewFolder::Change change, bool areFolders) {
        for (std::string path : paths) {
            // A trailing slash would be taken for the separator and leave an empty name:
            // "Album/CD1/" becomes "Album/CD1", filed as "CD1/" under "Album".
            while (path.ends_with('/'))
                path.pop_back();
            const auto slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
            PreviewFolder& entry = folders[folder];
            entry.folder = folder;
            entry.items.push_back(
                {path.substr(slash == std::string::npos ? 0 : slash + 1) + (areFolders ? "/" : ""), change});
        }
    };
    // The order of these calls is the order of the items within a folder.
    place(preview.newFiles, PreviewFolder::Change::added, false);
    place(preview.modifiedFiles, PreviewFolder::Change::changed, false);
    place(preview.deletedFolders, PreviewFolder::Change::deleted, true);
    place(preview.deletedFiles, PreviewFolder::Change::deleted, false);
    place(preview.systemCleanup, PreviewFolder::Change::cleanup, false);
    std::vector<PreviewFolder> ordered;
    ordered.reserve(folders.size());
    for (auto& [name, folder] : folders)
        ordered.push_back(std::move(folder));
    return ordered;
}

} // namespace vellora

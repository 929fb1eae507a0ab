#pragma once

#include "StoredNamePlan.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vellora {

/// A temporary folder that shows the source under the names a drive stores: a real folder for
/// the top and for each folder on the way to a renamed entry, each with its source folder's
/// time, and a link to the source for every other entry. The mirror reads it with rsync's
/// --copy-unsafe-links, which copies those links as what they point at, so the drive gets the
/// stored names, is mirrored by them (a renamed file is deleted once its source is gone) and
/// nothing is copied twice. Beside them, the files the index publication copies. Removed with
/// everything in it when it goes.
class StoredNameView {
public:
    /// Throws std::filesystem::filesystem_error when the folder cannot be made.
    StoredNameView(const std::filesystem::path& sourceFolder, const StoredNamePlan& plan);
    ~StoredNameView();
    StoredNameView(const StoredNameView&) = delete;
    StoredNameView& operator=(const StoredNameView&) = delete;

    /// The folder the mirror reads, ending with "/".
    std::string folder() const { return m_root.string() + "/"; }

    /// The destination's library.json, naming the stored paths.
    void writeIndex(const std::string& contents);
    /// The files the publication copies: the index written here, else the source's own.
    std::string publishedIndex() const;
    std::string namesFile() const;

private:
    std::filesystem::path m_source;
    std::filesystem::path m_root;
    bool m_hasIndex = false;
};

} // namespace vellora

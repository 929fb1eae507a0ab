#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellora {

/// What of the source folder the mirror carries: everything but the top-level library.json, its
/// temporary files and Finder and volume clutter. Links are not followed; unreadable folders
/// count as empty.
struct SourceContents {
    /// Files, and anything else that is not a folder.
    std::int64_t mirroredFileCount = 0;
    /// The bytes of its regular files, when measured.
    std::int64_t mirroredByteCount = 0;
    /// Paths below the source, of files and folders whose names are not UTF-8, which rsync
    /// cannot convert; in listing order.
    std::vector<std::string> namesNotUtf8;

    /// Lists the folder; `measuresBytes` also adds up the sizes of its files, which costs a look
    /// at each.
    static SourceContents of(const std::filesystem::path& sourceFolder, bool measuresBytes = false);
};

/// A source holding names that are not UTF-8: rsync would stop at the first of them. The message
/// names each of them (invalid bytes shown as "\uFFFD") and says how to fix it.
class SourceNamesNotUtf8 : public std::runtime_error {
public:
    explicit SourceNamesNotUtf8(const std::vector<std::string>& paths);
};

} // namespace vellora

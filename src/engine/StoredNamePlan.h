#pragma once

#include "platform/drives/FileSystemType.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// How the source's names go onto a drive that cannot hold some of them as they are (FAT,
/// exFAT, NTFS): which are stored under look-alikes (StoredNames), and which cannot be stored
/// at all: names the drive takes for one (letter case, Unicode form, look-alikes), links on FAT
/// and exFAT, files of 4 GiB or more on FAT, names longer than 255 UTF-16 units.
struct StoredNamePlan {
    /// An entry whose own name is stored under a look-alike; both paths relative to the source,
    /// "/"-separated.
    struct MappedName {
        std::string sourcePath;
        std::string storedPath;
        friend bool operator==(const MappedName&, const MappedName&) = default;
    };
    /// Something that cannot be stored, in its folder ("" for the top of the library).
    struct Refusal {
        std::string folder;
        std::string reason;
        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    FileSystemType fileSystem;
    /// In the order of their source paths.
    std::vector<MappedName> mappedNames;
    /// Grouped by folder, folders in order.
    std::vector<Refusal> refusals;

    /// Walks the source as the mirror carries it (no links followed, no clutter, no top-level
    /// index). Unreadable folders count as empty, as rsync reports them itself.
    static StoredNamePlan of(const std::filesystem::path& sourceFolder, const FileSystemType& destination);

    /// Where the source path (relative, "/"-separated) is stored at the destination.
    std::string storedPath(std::string_view sourcePath) const;
};

/// The list of what a drive cannot store, grouped by folder, each with its reason.
class NamesCannotBeStored : public std::runtime_error {
public:
    explicit NamesCannotBeStored(const StoredNamePlan& plan);
};

} // namespace vellora

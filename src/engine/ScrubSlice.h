#pragma once

#include "platform/drives/FileSystemType.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellora {

/// A rolling verification reads the destination a slice per synchronization: each file belongs
/// to one of `sliceCount` slices by a hash of its path, the same in every run whatever the other
/// files, so the slices taken in turn read every file once per `sliceCount` runs.
struct ScrubSlice {
    std::int64_t sliceCount = 0;
    std::int64_t index = 0;

    /// Whether the file at `relativePath` belongs to this slice.
    bool holds(const std::string& relativePath) const;

    /// The files the mirror carries from `folder` (the source, or its view under stored names,
    /// whose links stand for files) that belong to this slice, relative to it.
    std::vector<std::string> filesIn(const std::filesystem::path& folder, FileSystemFamily destination) const;
};

} // namespace vellora

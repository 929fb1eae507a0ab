#pragma once

#include <cstdint>
#include <filesystem>

namespace vellora {

/// How many files (anything but a folder) of the source the mirror carries: everything but
/// the top-level library.json, its temporary files and Finder and volume clutter. Links are not
/// followed; unreadable folders count as empty.
std::int64_t countMirroredSourceFiles(const std::filesystem::path& sourceFolder);

} // namespace vellora

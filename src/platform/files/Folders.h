#pragma once

#include <filesystem>
#include <sys/types.h>

namespace vellora {

/// Creates `folder` and each missing parent with `mode`; existing folders keep theirs.
/// Throws std::system_error naming the call and the folder.
void createFoldersWithMode(const std::filesystem::path& folder, mode_t mode);

} // namespace vellora

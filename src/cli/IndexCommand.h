#pragma once

#include "ExitStatus.h"
#include "platform/desktop/UserDirectories.h"

#include <filesystem>
#include <iosfwd>
#include <stop_token>
#include <string>

namespace vellora::cli {

/// Where the command finds the run locks (in the settings folder) and keeps its cache: the
/// user's own folders unless a test gives others.
struct IndexCommandFolders {
    std::filesystem::path settings = applicationConfigurationDirectory();
    std::filesystem::path cache = applicationCacheDirectory();
};

/// Writes library.json for `folder`, printing each progress line and then the outcome. Refused,
/// as `index` is, while another run writes the same folder's index.
int runIndexCommand(const std::string& folder, const IndexCommandFolders& folders, std::ostream& out, std::ostream& err,
    const std::stop_token& stop);

} // namespace vellora::cli

/*
 * Prepares the folders an rsync run works on: a uniquely named temporary one that goes with its
 * owner, a check for paths that would leave their folder, and local paths resolved before use.
 */
#include "EngineFolders.h"

#include "platform/desktop/UserDirectories.h"
#include "platform/drives/FolderIdentity.h"
#include "platform/text/Uuid.h"

#include <algorithm>

namespace vellora {

EmptyTemporaryFolder::EmptyTemporaryFolder(const std::filesystem::path& in)
    : m_path((in.empty() ? temporaryDirectory() : in) / (".vellora-" + Uuid::generate().toString()))
{
    std::filesystem::create_directories(m_path);
}

EmptyTemporaryFolder::~EmptyTemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

bool staysBelow(const std::string& path)
{
    const std::filesystem::path relative(path);
    // Compares whole components: "a/../b" fails while "a..b/c" passes. Only the text is judged, so
    // links on the disk are not followed.
    return !path.empty() && relative.is_relative()
        && std::ranges::none_of(relative, [](const std::filesystem::path& part) { return part == ".."; });
}

SyncConfiguration withRealFolderPaths(SyncConfiguration configuration)
{
    const auto real = [](std::string& folder) {
        // A folder that does not resolve keeps its text. The closing slash makes rsync copy a
        // source folder's contents rather than the folder itself.
        if (const auto resolved = realPath(folder))
            folder = resolved->ends_with('/') ? *resolved : *resolved + "/";
    };
    real(configuration.sourcePath);
    if (configuration.destination.kind == DestinationKind::local)
        real(configuration.destination.path);
    return configuration;
}

} // namespace vellora

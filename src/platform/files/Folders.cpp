/*
 * Creates a folder path from the top down, recursing until it meets an existing directory or an
 * empty path.
 */
#include "Folders.h"

#include "platform/SystemCall.h"

#include <sys/stat.h>

namespace vellora {

void createFoldersWithMode(const std::filesystem::path& folder, mode_t mode)
{
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return;
    createFoldersWithMode(folder.parent_path(), mode);
    // Another process may have created it since the check above.
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        throw systemError("mkdir", folder.string());
}

} // namespace vellora

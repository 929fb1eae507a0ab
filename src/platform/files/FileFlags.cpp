/*
 * Reads a path's status with lstat, so a symbolic link is reported as not a regular file; the
 * dataless bit is tested on Apple systems only.
 */
#include "FileFlags.h"

#include <sys/stat.h>

namespace vellora {

std::optional<FileStatusFlags> readFileStatusFlags(const std::filesystem::path& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
#if defined(__APPLE__)
    constexpr unsigned kDataless = 0x40000000; // SF_DATALESS
    const bool isDataless = (status.st_flags & kDataless) != 0;
#else
    const bool isDataless = false;
#endif
    return FileStatusFlags{.isRegularFile = S_ISREG(status.st_mode), .isDataless = isDataless};
}

} // namespace vellora

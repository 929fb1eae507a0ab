/*
 * Finds auxiliary programs beside the running executable, whose folder comes from the
 * /proc/self/exe link.
 */
#include "ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

ProgramFolder::ProgramFolder(std::filesystem::path executableDirectory)
    : m_executableDirectory(std::move(executableDirectory))
{
}

ProgramFolder ProgramFolder::ofThisProgram()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return ProgramFolder(error ? std::filesystem::path() : executable.parent_path());
}

std::optional<std::filesystem::path> ProgramFolder::auxiliaryExecutable(const std::string& name) const
{
    // Set when the link could not be read. Joining the name to an empty path would search the
    // current directory instead.
    if (m_executableDirectory.empty())
        return std::nullopt;
    auto path = m_executableDirectory / name;
    if (!isExecutableFile(path))
        return std::nullopt;
    return path;
}

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat status { };
    // The regular file test matters because access with X_OK also succeeds for folders that may be
    // searched.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace vellora

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellora {

/// Where the application's own files are: its executable's folder holds the auxiliary
/// programs it carries.
class ProgramFolder {
public:
    explicit ProgramFolder(std::filesystem::path executableDirectory);

    /// The folder of the running executable.
    static ProgramFolder ofThisProgram();

    /// The auxiliary executable `name` next to the application's executable, or none when
    /// there is no executable file of that name.
    std::optional<std::filesystem::path> auxiliaryExecutable(const std::string& name) const;

    const std::filesystem::path& executableDirectory() const { return m_executableDirectory; }

private:
    std::filesystem::path m_executableDirectory;
};

/// True when `path` names a regular file (after following links) that the user may execute.
bool isExecutableFile(const std::filesystem::path& path);

} // namespace vellora

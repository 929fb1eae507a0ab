#pragma once

#include "platform/desktop/ProgramFolder.h"

#include <filesystem>
#include <optional>

namespace vellora::BundledRsync {

inline constexpr const char* executableName = "rsync";

/// The rsync the application carries next to its executable; none when it is missing or
/// not executable.
std::optional<std::filesystem::path> executablePath(const ProgramFolder& program = ProgramFolder::ofThisProgram());

} // namespace vellora::BundledRsync

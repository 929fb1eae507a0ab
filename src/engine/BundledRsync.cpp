/*
 * Finds the rsync program by asking the program's folder for it by name.
 */
#include "BundledRsync.h"

namespace vellora::BundledRsync {

std::optional<std::filesystem::path> executablePath(const ProgramFolder& program)
{
    return program.auxiliaryExecutable(executableName);
}

} // namespace vellora::BundledRsync

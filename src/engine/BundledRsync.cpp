/*
 * Leaves the lookup of the carried rsync to the application bundle, by name alone.
 */
#include "BundledRsync.h"

namespace vellora::BundledRsync {

std::optional<std::filesystem::path> executableURL(const ApplicationBundle& bundle)
{
    return bundle.auxiliaryExecutable(executableName);
}

} // namespace vellora::BundledRsync

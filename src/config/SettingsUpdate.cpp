/*
 * Takes the settings lock in the settings folder, turning a system error into no lock.
 */
#include "SettingsUpdate.h"

#include <system_error>

namespace vellora {

std::optional<FileLock> lockSettings(const SettingsStore& settings)
{
    try {
        return FileLock::acquire(settings.folder() / ".lock");
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

} // namespace vellora

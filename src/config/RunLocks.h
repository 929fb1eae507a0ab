#pragma once

#include "config/SyncConfiguration.h"
#include "platform/files/FileLock.h"

#include <filesystem>
#include <optional>
#include <variant>

namespace vellora {

/// What a check, a synchronization or an index creation holds for its whole length, so that a
/// second one from another window or command is refused at once instead of running beside it:
/// one lock per destination, and one per source while its index may be written. The lock files
/// live in the settings folder, named after the folder they stand for; a local destination
/// folder is also locked itself, so that runs with other settings folders (another user, sudo)
/// are refused too. The kernel drops every lock of a run that dies.
class RunLocks {
public:
    enum class Claim { destination, destinationAndSource, source };
    /// The lock another process held when a claim was refused.
    enum class Held { destination, source };

    /// The locks `claim` names for `configuration`, or the first of them that another process holds.
    static std::variant<RunLocks, Held> claim(
        const std::filesystem::path& settingsFolder, const SyncConfiguration& configuration, Claim claim);

    /// What the user is told when a claim was refused because of the `held` lock.
    static const char* refusal(Held held);

private:
    std::optional<FileLock> m_destination;
    std::optional<FileLock> m_destinationFolder;
    std::optional<FileLock> m_source;
};

} // namespace vellora

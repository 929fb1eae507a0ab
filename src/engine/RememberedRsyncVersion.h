#pragma once

#include "RsyncVersionInfo.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace vellora {

/// What `read` says of the rsync executable `executable`, read again only once the file at that
/// path is another one or has changed (a package upgrade replaces it): every check and
/// synchronization asks, and each read starts a process. Remembered for this process and, when
/// `record` names a file, in it for the next one, since each command line is a process of its
/// own. A read that throws is not remembered; a record that cannot be read or written is read
/// again or left alone.
RsyncVersionInfo rememberedRsyncVersion(const std::filesystem::path& executable,
    const std::function<RsyncVersionInfo()>& read, const std::optional<std::filesystem::path>& record = std::nullopt);

} // namespace vellora

#pragma once

#include "RsyncVersionInfo.h"

#include <filesystem>
#include <functional>

namespace vellora {

/// What `read` says of the rsync executable `executable`, read again only once the file at that
/// path is another one or has changed (a package upgrade replaces it): every check and
/// synchronization asks, and each read starts a process. A read that throws is not remembered.
RsyncVersionInfo rememberedRsyncVersion(
    const std::filesystem::path& executable, const std::function<RsyncVersionInfo()>& read);

} // namespace vellora

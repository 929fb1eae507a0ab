#pragma once

#include "RsyncVersion.h"

#include <string>

namespace vellora {

/// What `rsync --version` says of itself.
struct RsyncVersionInfo {
    RsyncVersion version;
    /// The whole line the version was found on, untrimmed.
    std::string displayLine;
    /// "iconv" is among the listed capabilities.
    bool supportsIconv = false;

    friend bool operator==(const RsyncVersionInfo&, const RsyncVersionInfo&) = default;
};

} // namespace vellora

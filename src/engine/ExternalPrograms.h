#pragma once

#include "platform/text/LocalCharset.h"

#include <string>

namespace vellora::ExternalPrograms {

// The programs the application starts besides rsync, at the same paths on Debian and macOS.
inline constexpr const char* sshKeygenPath = "/usr/bin/ssh-keygen";
inline constexpr const char* sshCopyIdPath = "/usr/bin/ssh-copy-id";
inline constexpr const char* expectPath = "/usr/bin/expect";

/// rsync converts file names from this system's character set to precomposed UTF-8 on the
/// wire, so a library moved between systems keeps one spelling of every name.
inline std::string iconvArgument()
{
    return std::string("--iconv=") + kLocalFileNameCharset + ",UTF-8";
}

} // namespace vellora::ExternalPrograms

#pragma once

#include <cstdint>
#include <sys/types.h>

namespace vellora {

/// The bytes the processes of the process group `group` have read so far (the kernel's count
/// of what their reads returned, files and pipes alike): how far a child that reads whole files
/// without saying so, such as rsync comparing checksums, has come. 0 when none can be read.
std::int64_t bytesReadByGroup(pid_t group);

} // namespace vellora

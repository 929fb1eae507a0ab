#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/// rsync's running total of a transfer (--info=progress2), which moves inside a large file
/// where the itemized lines move only when a whole file is done.
namespace vellora::RsyncTransferProgress {

/// The bytes transferred so far of a progress line ("  1,671,168  55%  1.47MB/s  0:00:00"
/// with "(xfr#1, to-chk=1/3)" after it once a file is done); none for any other line.
std::optional<std::int64_t> transferredBytes(std::string_view line);

} // namespace vellora::RsyncTransferProgress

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

/// The message rsync (or ssh) printed while the progress line was still open, and which so
/// lands after its figures on the same line: "  1,671,168  55%  1.47MB/s  0:00:00rsync:
/// [receiver] write failed …", or after "(xfr#1, to-chk=26/31)". None for a progress line with
/// nothing after its figures, and for any other line, an itemized one (which names a file)
/// included.
std::optional<std::string_view> messageAfterFigures(std::string_view line);

} // namespace vellora::RsyncTransferProgress

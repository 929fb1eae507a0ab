#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What rsync's own complaints mean to someone who is not reading rsync's source.
namespace vellora::RsyncFailureText {

/// rsync's first complaint of a kind the user can act on, in plain words with its path: a
/// read-only destination, no space left, a permission refused, a drive that fails to read or
/// write. None when it made no such complaint.
std::optional<std::string> plainWords(std::string_view output);

/// What of rsync's output says why it failed: its complaints and anyone else's (ssh's), without
/// its progress figures, the items it did and its totals; lines end with "\n" between them.
std::string complaints(std::string_view output);

} // namespace vellora::RsyncFailureText

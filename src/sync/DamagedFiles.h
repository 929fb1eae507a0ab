#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vellora {

/// A file whose audio looks damaged: a source file, which a synchronization does not copy over
/// its copy at the destination, or a copy there, which a contents verification repairs.
struct DamagedFile {
    std::string path;
    /// "audio checksum does not match", "stream ends early at 2:31", …
    std::string reason;
    friend bool operator==(const DamagedFile&, const DamagedFile&) = default;
};

/// The files among `paths` (relative to `folder`) whose audio is damaged, in their order;
/// decodes a few at a time, and stops starting new ones once `stopped` says so.
std::vector<DamagedFile> findDamagedFiles(
    const std::vector<std::string>& paths, const std::string& folder, const std::function<bool()>& stopped);

} // namespace vellora

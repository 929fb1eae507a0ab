#pragma once

#include "SyncPreview.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace vellora {

/// The paths a confirmed check showed as deleted (files, folders and clutter), as rsync prints
/// them: a synchronization deletes these and no others.
class ConfirmedDeletions {
public:
    explicit ConfirmedDeletions(const SyncPreview& confirmed);

    bool contains(const std::string& path) const { return m_paths.contains(path); }

    /// The first `limit` deletions of `preview` that are not among these, to name them.
    std::vector<std::string> notConfirmedIn(const SyncPreview& preview, std::size_t limit = 5) const;

private:
    std::unordered_set<std::string> m_paths;
};

} // namespace vellora

/*
 * Turns a confirmed preview into a set of deleted paths and compares a later preview with it by
 * exact text, so a path spelled differently counts as unconfirmed.
 */
#include "ConfirmedDeletions.h"

namespace vellora {

ConfirmedDeletions::ConfirmedDeletions(const SyncPreview& confirmed)
{
    confirmed.forEachDeletion([this](const std::string& path) { m_paths.insert(path); });
}

std::vector<std::string> ConfirmedDeletions::notConfirmedIn(const SyncPreview& preview, std::size_t limit) const
{
    std::vector<std::string> unconfirmed;
    preview.forEachDeletion([&](const std::string& path) {
        if (unconfirmed.size() < limit && !contains(path))
            unconfirmed.push_back(path);
    });
    return unconfirmed;
}

} // namespace vellora

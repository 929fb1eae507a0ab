/*
 * Turns what is known of the local and the server rsync into a status, and each status into a line
 * of text. The local one is read through the engine, judged against the requirements and kept with
 * its version; a failed read becomes a status of its own, so readers of the status need handle no
 * exception.
 */
#include "RsyncStatus.h"

#include "engine/RsyncRequirements.h"

namespace vellora {

LocalRsyncStatus LocalRsyncStatus::judging(const RsyncVersionInfo& info)
{
    // The version is judged before iconv, so an rsync that fails both is reported as too old.
    if (info.version < RsyncRequirements::minimumLocalVersion)
        return tooOld(info);
    if (!info.supportsIconv)
        return missingIconv(info);
    return available(info);
}

LocalRsyncStatus LocalRsyncStatus::readThrough(const SyncEngine& engine)
{
    try {
        return judging(engine.localRsyncVersion());
    } catch (...) {
        // The reason is dropped here: every failure to read, of whatever kind, gives the same
        // status.
        return unavailable();
    }
}

bool LocalRsyncStatus::isProblem() const
{
    // While still checking nothing is known to be wrong, so that counts as no problem.
    return status == Case::tooOld || status == Case::missingIconv || status == Case::unavailable;
}

std::string LocalRsyncStatus::text() const
{
    // The three cases that read info rely on it being set, as the factory functions do; a status
    // put together by hand must keep to that.
    switch (status) {
    case Case::available:
        return "Local   " + info->displayLine;
    case Case::tooOld:
        return "Local   rsync " + info->version.toString() + " \u2014 requires "
            + RsyncRequirements::minimumLocalVersion.toString() + " or newer";
    case Case::missingIconv:
        return "Local   rsync " + info->version.toString() + " \u2014 iconv support required";
    case Case::checking:
        return "Local   detecting external rsync\u2026";
    case Case::unavailable:
        return "Local   rsync not available";
    }
    return {};
}

std::optional<std::string> RemoteRsyncStatus::text() const
{
    constexpr const char* kSeparator = " \u00B7 ";
    switch (status) {
    case Case::checking:
        // The std::string is needed because two character pointers cannot be joined with a plus.
        return "Remote  detecting rsync\u2026" + std::string(kSeparator) + destinationName;
    case Case::available:
        return "Remote  " + info->displayLine + kSeparator + destinationName;
    case Case::failed:
        return "Remote  rsync unavailable" + std::string(kSeparator) + destinationName;
    case Case::notApplicable:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string RemoteRsyncStatus::help() const
{
    if (status == Case::failed)
        return message;
    return "The selected remote destination uses this rsync executable.";
}

} // namespace vellora

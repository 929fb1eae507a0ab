/*
 * Passes or rejects an rsync by its parsed banner; the version is tested first, so one that is old
 * and lacks iconv is reported as too old.
 */
#include "RsyncRequirements.h"

#include "SyncEngineError.h"

namespace vellora::RsyncRequirements {

void validateRequirements(const RsyncVersionInfo& info, const std::string& location, const RsyncVersion& minimumVersion)
{
    if (info.version < minimumVersion)
        throw SyncEngineError(SyncEngineError::RsyncTooOld{location, info.version, minimumVersion});
    if (!info.supportsIconv)
        throw SyncEngineError(SyncEngineError::RsyncMissingIconv{location});
}

} // namespace vellora::RsyncRequirements

/*
 * Judges the version before iconv support, so an rsync that fails both is reported as too old.
 */
#include "RsyncStatus.h"

#include "engine/RsyncRequirements.h"

namespace vellora {

LocalRsyncStatus LocalRsyncStatus::judging(const RsyncVersionInfo& info)
{
    if (info.version < RsyncRequirements::minimumLocalVersion)
        return tooOld(info);
    if (!info.supportsIconv)
        return missingIconv(info);
    return available(info);
}

} // namespace vellora

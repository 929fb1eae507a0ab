#pragma once

#include "RunContext.h"
#include "engine/SourceContents.h"
#include "engine/StoredNamePlan.h"

#include <memory>

namespace vellora {

/// What every check, synchronization, verification and restore does first: the rsync at both
/// ends read, judged and logged, the destination's file system noted, and how the source's names
/// are stored there planned, each name stored under a look-alike logged; none for a destination
/// that stores every name as it is. Names that cannot be stored fail the run here, before
/// anything changes.
std::shared_ptr<const StoredNamePlan> prepareRun(RunContext& context);

/// The source's files, listed before rsync runs, which would stop at the first name it cannot
/// convert and bury it in its output: names that are not UTF-8 fail the run.
SourceContents listSource(RunContext& context, bool measuresBytes = false);

} // namespace vellora

#pragma once

#include "RunContext.h"
#include "engine/SyncPreview.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// Before anything is deleted or replaced: removes the kept runs that a retention of `days`
/// lets go (each logged) and has the engine keep this run's deleted and replaced files; what
/// the runs still kept take, or none when the destination keeps nothing (`days` 0).
std::optional<std::int64_t> prepareKeptVersions(RunContext& context, std::int64_t days);

/// After the mirror that carried out `confirmed`: drops the system clean-up from what it kept,
/// and says what it kept. The folder that kept it ("…/2026-12-16 103000"), or none.
std::optional<std::string> noteKeptVersions(RunContext& context, const SyncPreview& confirmed, std::int64_t days);

/// The runs the destination keeps files of, oldest first: a run whose files were all cleaned up
/// since has nothing to give back. Throws the engine's error, and a ValidationError for a local
/// folder that is not there.
std::vector<KeptVersions::Run> restorableRuns(SyncEngine& engine);

} // namespace vellora

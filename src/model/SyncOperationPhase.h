#pragma once

#include "sync/SyncStage.h"

#include <optional>
#include <string>

namespace vellora {

/// Where the window's synchronization stands; it stays in its finished phase until the next
/// check.
using SyncOperationPhase = SyncStage;

/// What the window shows for the phase; none for idle.
std::optional<std::string> titleOf(SyncOperationPhase phase);

} // namespace vellora

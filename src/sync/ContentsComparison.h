#pragma once

#include "ContentFindings.h"
#include "RunContext.h"

#include <string>
#include <vector>

namespace vellora {

/// The files `paths` whose copy at the destination differs from the source by content, judged
/// by their audio on both sides; a server's copies are fetched to be judged.
ContentFindings judgeDifferingFiles(RunContext& context, const std::vector<std::string>& paths);

/// Copies the source over the copies that `findings` says to, logging each file first.
void repairCopies(RunContext& context, const ContentFindings& findings);

} // namespace vellora

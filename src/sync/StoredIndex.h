#pragma once

#include "engine/StoredNamePlan.h"

#include <optional>
#include <string>

namespace vellora {

/// The destination's library.json for a drive that stores some names under look-alikes: the
/// source's index with each album's folder and each track's file named as stored, so that a
/// player reading the index on the drive finds every album. None when no name in it changes,
/// or when the source's index does not decode (it is then published as it is).
std::optional<std::string> storedIndexText(const std::string& sourceIndex, const StoredNamePlan& plan);

} // namespace vellora

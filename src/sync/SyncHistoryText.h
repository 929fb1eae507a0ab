#pragma once

#include "SummaryRows.h"
#include "config/SyncHistory.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellora {

/// How long ago `then` was, as people say it: "just now", "5 minutes ago", "3 days ago", and
/// from two months on the date ("on 2026-10-02"). Times in seconds since 1970.
std::string timeAgo(std::int64_t then, std::int64_t now);

/// "Last verified sync: 3 days ago · 10,203 files · 3.2 GB", followed by a later synchronization
/// that left differences; none when the destination was never synchronized.
std::optional<std::string> syncHistoryText(
    const DestinationHistory& history, std::int64_t now, const CountFormatter& formatCount);

/// "Contents verified 12 days ago · 10,203 files"; none when they never were.
std::optional<std::string> contentsVerifiedText(
    const DestinationHistory& history, std::int64_t now, const CountFormatter& formatCount);

} // namespace vellora

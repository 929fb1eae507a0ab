#pragma once

#include "LibraryIndexSyncSummary.h"
#include "engine/SyncPreview.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// One line of a synchronization summary: what was counted and its value.
struct SummaryRow {
    std::string label;
    std::string value;

    friend bool operator==(const SummaryRow&, const SummaryRow&) = default;
};

/// Whether the rows describe a check's plan or a finished synchronization.
enum class SummaryWording { preview, completed };

using CountFormatter = std::function<std::string(std::int64_t)>;

/// The summary rows, top to bottom, with the index steps around the counts when present, the
/// bytes the files take when given, and `keptNote` ("kept 90 days") after the deleted files
/// when there are any. The window groups digits in the user's locale; the command line writes
/// them plain.
std::vector<SummaryRow> summaryRows(const SyncSummary& summary, const std::optional<LibraryIndexSyncSummary>& index,
    SummaryWording wording, const CountFormatter& formatCount, std::optional<std::int64_t> bytesToWrite = std::nullopt,
    const std::optional<std::string>& keptNote = std::nullopt);

/// What the counts of deletions add: "kept 90 days" for a check's (`keptDays` given), the folder
/// that kept them for a finished synchronization's (`keptFolder`); none when nothing is kept.
std::optional<std::string> keptVersionsNote(
    SummaryWording wording, std::int64_t keptDays, const std::optional<std::string>& keptFolder);

/// The notice under a preview whose modified files include online-only ones; none for 0.
std::optional<std::string> onlineOnlyNotice(std::int64_t count, const CountFormatter& formatCount);

/// What a check found of names a drive stores under look-alike characters.
struct LookAlikeNames {
    std::int64_t count = 0;
    /// "exFAT", "FAT32", "NTFS".
    std::string fileSystem;
    friend bool operator==(const LookAlikeNames&, const LookAlikeNames&) = default;
};

/// The notices under a preview, in the order the window and the command show them: "2 modified
/// source files look damaged", "12 names stored with look-alike characters on this exFAT
/// drive", then the online-only notice.
std::vector<std::string> previewNotices(const std::optional<LookAlikeNames>& lookAlikeNames,
    std::int64_t onlineOnlyCount, const CountFormatter& formatCount, std::int64_t damagedSourceCount = 0);

} // namespace vellora

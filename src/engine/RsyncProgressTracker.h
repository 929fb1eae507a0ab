#pragma once

#include "ExpectedPathTable.h"
#include "SyncPreview.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellora {

/// Compares the items a real run has finished with the items its preview announced.
class RsyncProgressTracker {
public:
    explicit RsyncProgressTracker(const SyncPreview& preview);

    /// Marks one finished path; true when it was expected and not marked before. A path the
    /// preview lists under several kinds counts for the first of them, in the preview's order.
    bool record(std::string_view path);

    /// Marks everything expected as finished.
    void markAllCompleted();

    SyncSummary expectedSummary() const { return summaryOf(m_expectedCounts); }
    SyncSummary completedSummary() const { return summaryOf(m_completedCounts); }
    std::int64_t expectedFileCount() const { return expectedSummary().fileCount(); }
    std::int64_t completedFileCount() const { return completedSummary().fileCount(); }

    /// completed / expected file count; none when no file is expected.
    std::optional<double> progress() const;

private:
    /// In the preview's order: new files, modified files, new folders, deleted files,
    /// deleted folders, system clean-up.
    static constexpr std::size_t kKinds = 6;
    using Counts = std::array<std::int64_t, kKinds>;

    /// Each path's flags: one bit per kind the preview lists it under, and kCompleted.
    static constexpr std::uint8_t kCompleted = 0x80;

    static SyncSummary summaryOf(const Counts& counts);

    // One table for all kinds: a finished path costs one look-up however many kinds there are.
    ExpectedPathTable m_paths;
    Counts m_expectedCounts{};
    Counts m_completedCounts{};
};

} // namespace vellora

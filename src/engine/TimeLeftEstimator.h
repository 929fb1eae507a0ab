#pragma once

#include <cstdint>
#include <optional>

namespace vellora {

/// How far a mirror has come and how long it has left, weighing each file by its bytes plus a
/// fixed cost for being a file, so that many small files and a few large ones both count
/// fairly. rsync reports a file only once it is done, so the rate is learnt between those
/// reports, smoothed over about twenty seconds, and the time since the last report is taken
/// as already spent on the file in progress.
class TimeLeftEstimator {
public:
    /// What one file costs besides its bytes: about what a file's own round of work takes at
    /// a drive's pace.
    static constexpr std::int64_t kFileCostInBytes = 128 * 1024;

    TimeLeftEstimator(std::int64_t totalFiles, std::int64_t totalBytes);

    /// What was done `seconds` after the mirror started.
    void record(double seconds, std::int64_t completedFiles, std::int64_t completedBytes);

    /// Done so far, between 0 and 1, by weight.
    double progress() const;

    /// Seconds left as of `seconds` after the start; none until the estimate is steady (five
    /// seconds in and three percent done).
    std::optional<double> secondsLeft(double seconds) const;

private:
    double m_totalWork;
    double m_doneWork = 0;
    double m_lastReport = 0;
    /// Work per second, smoothed; none until the first report.
    std::optional<double> m_rate;
};

} // namespace vellora

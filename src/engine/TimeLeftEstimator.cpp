/*
 * Estimates the time left from a smoothed rate of work, where work is bytes plus a fixed cost per
 * file. `record` learns the rate from growing totals; `progress` and `secondsLeft` only read that
 * state. Times are seconds since the start.
 */
#include "TimeLeftEstimator.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {
constexpr double kSmoothingSeconds = 20.0;
constexpr double kSteadyAfterSeconds = 5.0;
constexpr double kSteadyAfterProgress = 0.03;

double workOf(std::int64_t files, std::int64_t bytes)
{
    return static_cast<double>(files) * static_cast<double>(TimeLeftEstimator::kFileCostInBytes)
        + static_cast<double>(bytes);
}
} // namespace

TimeLeftEstimator::TimeLeftEstimator(std::int64_t totalFiles, std::int64_t totalBytes)
    : m_totalWork(workOf(totalFiles, totalBytes))
{
}

void TimeLeftEstimator::record(double seconds, std::int64_t completedFiles, std::int64_t completedBytes)
{
    const double work = std::min(workOf(completedFiles, completedBytes), m_totalWork);
    const double interval = seconds - m_lastReport;
    // A report without new work leaves the last time untouched, so the next rate also covers the
    // idle stretch.
    if (work <= m_doneWork || interval <= 0)
        return;
    const double rate = (work - m_doneWork) / interval;
    // Each report moves the rate towards the latest pace by the share of the smoothing time it
    // covers, so a pause or a burst shifts the estimate gradually.
    const double weight = 1.0 - std::exp(-interval / kSmoothingSeconds);
    // After 20 seconds the weight is about 0.63: a rate of 10 meeting a pace of 20 becomes about
    // 16.3.
    m_rate = m_rate ? *m_rate + weight * (rate - *m_rate) : rate;
    m_doneWork = work;
    m_lastReport = seconds;
}

double TimeLeftEstimator::progress() const
{
    return m_totalWork > 0 ? m_doneWork / m_totalWork : 0.0;
}

std::optional<double> TimeLeftEstimator::secondsLeft(double seconds) const
{
    if (!m_rate || *m_rate <= 0 || seconds < kSteadyAfterSeconds || progress() < kSteadyAfterProgress)
        return std::nullopt;
    // 600 units left at 10 per second, 15 seconds after the last report, give 45.
    const double left = (m_totalWork - m_doneWork) / *m_rate - (seconds - m_lastReport);
    return std::max(left, 0.0);
}

} // namespace vellora

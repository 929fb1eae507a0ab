#pragma once

#include "RunEvents.h"
#include "engine/RsyncOutputReader.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vellora {

/// A run's side of its events: every call reaches them under one lock, so what the run's thread
/// and rsync's reader report comes one at a time, in order.
class RunReporter {
public:
    explicit RunReporter(std::shared_ptr<RunEvents> events)
        : m_events(std::move(events))
    {
    }

    void status(const std::string& status);
    void log(const std::string& line);
    void log(const std::vector<std::string>& lines);
    /// rsync's lines into the log as they come.
    OutputLinesHandler rsyncLines();

    /// Calls `report` with the events, under the lock.
    template <typename Report> void with(Report&& report)
    {
        const std::lock_guard guard(m_lock);
        report(*m_events);
    }

private:
    std::mutex m_lock;
    std::shared_ptr<RunEvents> m_events;
};

} // namespace vellora

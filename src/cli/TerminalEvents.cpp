/*
 * Prints a run's log lines and, if wanted, its statuses and file counter as they are reported. The
 * counter is built in logged from the step and progress the other events stored.
 */
#include "TerminalEvents.h"

#include "sync/RunTexts.h"

#include <ostream>

namespace vellora::cli {

TerminalEvents::TerminalEvents(std::ostream& out, std::ostream& err, bool showsCounter, bool showsStatuses)
    : m_out(out)
    , m_err(err)
    , m_showsCounter(showsCounter)
    , m_showsStatuses(showsStatuses)
{
}

void TerminalEvents::statusChanged(const std::string& status)
{
    if (m_showsStatuses)
        m_err << status << '\n';
}

void TerminalEvents::logged(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        m_out << line << '\n';
    // After each batch, so the counter follows the items it counts.
    if (m_showsCounter) {
        const auto counter = RunTexts::progressCounter(m_progress, m_step);
        // Silent until a first file is complete, and when the text repeats, so a batch without
        // progress adds no line.
        if (counter && counter != m_shownCounter && m_progress.completedFileCount > 0)
            m_out << *counter << '\n';
        m_shownCounter = counter;
    }
    m_out.flush();
}

} // namespace vellora::cli

/*
 * Sends statuses and log lines through with(), whose mutex is not recursive: an events
 * implementation must not call back into the reporter from there.
 */
#include "RunReporter.h"

namespace vellora {

void RunReporter::status(const std::string& status)
{
    with([&](RunEvents& events) { events.statusChanged(status); });
}

void RunReporter::log(const std::string& line)
{
    log(std::vector<std::string>{line});
}

void RunReporter::log(const std::vector<std::string>& lines)
{
    if (!lines.empty())
        with([&](RunEvents& events) { events.logged(lines); });
}

OutputLinesHandler RunReporter::rsyncLines()
{
    // The handler holds this reporter's address, so it must not outlive it.
    return [this](const std::vector<std::string>& lines) { log(lines); };
}

} // namespace vellora

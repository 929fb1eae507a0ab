// "verify" and "scrub": every copy at the destination compared with the source by content, at
// once or a slice with each synchronization.
#include "ModelCommands.h"

#include <charconv>
#include <ostream>

namespace vellora::cli {

QCoro::Task<int> ModelCommands::runVerify(std::vector<std::string> arguments)
{
    if (!arguments.empty())
        co_return usageError("");
    co_await m_model.refreshLocalRsyncStatus();
    if (auto refusal = refusesCheck())
        co_return exitStatusOf(*refusal);
    const FlowOutcome outcome = co_await runFlow(&SyncViewModel::startContentsVerification);
    // The log ends with what was found; a failure is said again as the last line.
    if (outcome.kind == FlowOutcome::Kind::failed)
        m_out << outcome.detail << '\n';
    co_return exitStatusOf(outcome);
}

QCoro::Task<int> ModelCommands::runScrub(std::vector<std::string> arguments)
{
    if (arguments.size() > 1)
        co_return usageError("");
    if (arguments.size() == 1) {
        const std::string& word = arguments.front();
        std::int64_t runs = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), runs);
        if (word != "off" && (error != std::errc{} || end != word.data() + word.size() || runs < 1))
            co_return usageError("Give the number of synchronizations, 1 or more, or off.");
        if (!m_model.setScrubRuns(word == "off" ? 0 : runs))
            co_return failedToSave();
    }
    const std::int64_t runs = m_model.scrubRuns();
    m_out << (runs == 0 ? std::string("Synchronizations verify no copies by content.")
            : runs == 1 ? std::string("Each synchronization verifies every copy by content.")
                        : "Each synchronization verifies 1/" + std::to_string(runs)
                + " of the copies by content: every file once in " + std::to_string(runs) + " synchronizations.")
          << '\n';
    co_return completed;
}

} // namespace vellora::cli

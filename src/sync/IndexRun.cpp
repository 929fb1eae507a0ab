/*
 * Generates the source folder's index and reports its progress, its counts and any skipped
 * folders. Success and failure both leave as a `Result`: the summary is present only on
 * completion, and whatever is thrown on the way, a stop included, becomes an outcome in the one
 * catch block.
 */
#include "IndexRun.h"

#include "RunTexts.h"
#include "platform/Cancelled.h"

namespace vellora {

IndexRun::IndexRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events)
    : Run(std::move(configuration), std::move(services), std::move(events))
{
}

IndexRun::Result IndexRun::run()
{
    try {
        m_context.report().log(RunTexts::heading("Scanning source music library"));
        m_context.report().status(RunTexts::updatingIndex);
        // The stop token goes in so that the scan itself can be stopped, while its messages are
        // passed on as the run's status.
        const auto summary = m_context.services().sourceIndexGenerator.generate(
            m_context.configuration().sourcePath,
            [this](const std::string& message) { m_context.report().status(message); }, m_context.stopToken(),
            LocalLibraryManifestGenerator::UnreadableFiles::failTheRun);
        // A stop that came after the scan still wins: the user asked for it.
        if (m_context.isStopped())
            throw Cancelled();
        const std::string title = RunTexts::indexCreatedTitle(summary.indexWasUpdated);
        std::vector<std::string> lines{title + " \u00B7 " + summary.countsText()};
        if (const auto skipped = summary.skippedFolderText())
            lines.push_back(*skipped);
        m_context.report().log(lines);
        m_context.report().status(title);
        return {FlowOutcome{FlowOutcome::Kind::completed, title, summary.countsText()}, summary};
    } catch (...) {
        // `std::current_exception` holds the error only while it is being handled, so this call
        // has to stay inside the catch block.
        return {m_context.endEarly("Index creation", std::current_exception()), std::nullopt};
    }
}

} // namespace vellora

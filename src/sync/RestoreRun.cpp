// Restoring from the destination: library files whose audio looks damaged replaced by their
// whole copies there.
#include "RestoreRun.h"

#include "RunPreparation.h"
#include "RunTexts.h"
#include "SourceRestore.h"
#include "engine/EngineFolders.h"
#include "platform/Cancelled.h"
#include "platform/desktop/Trash.h"

namespace vellora {

RestoreRun::RestoreRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events,
    std::vector<std::string> paths)
    : Run(std::move(configuration), std::move(services), std::move(events))
    , m_paths(std::move(paths))
{
}

// Whatever restore() throws, its own Cancelled included, is caught here and worded by endEarly, so
// the caller gets an outcome in place of an exception.
FlowOutcome RestoreRun::run()
{
    m_context.report().status(RunTexts::checkingRsync);
    try {
        return restore();
    } catch (...) {
        return m_context.endEarly("Restore", std::current_exception());
    }
}

FlowOutcome RestoreRun::restore()
{
    // Comes first because it throws when the local rsync falls short or names cannot be stored,
    // before any file is fetched or replaced.
    prepareRun(m_context);
    m_context.report().status(RunTexts::restoringFromDestination);
    m_context.report().log(RunTexts::heading("Restoring from the destination"));
    // The same resolved path serves the temporary folder and the replacing below, so both work
    // under one folder.
    const std::filesystem::path library = withRealFolderPaths(m_context.configuration()).sourcePath;
    // On the library's drive, so that each copy is renamed into place, never copied twice.
    const EmptyTemporaryFolder fetched(library);
    const auto files = m_context.engine().fetchLibraryCopies(m_paths, fetched.path());
    // Read once, so that every file this run moves to the Trash is given the same time.
    const auto now = static_cast<std::time_t>(m_context.now());
    const auto restored = SourceRestore::carryOut(
        files, fetched.path(), library, [this] { return m_context.isStopped(); },
        [now](const std::filesystem::path& file) { return Trash::moveToTrash(file, now); });
    // No result takes the same way out as a stop: the exception reaches run(), and no summary is
    // logged.
    if (!restored)
        throw Cancelled();
    m_context.report().log(restored->logLines());
    m_context.report().log(restored->detail());
    m_context.report().status(restored->title());
    // Files left as they were do not fail the run; they only change the outcome's kind.
    return FlowOutcome{
        restored->leavesSomething() ? FlowOutcome::Kind::completedWithSomethingLeft : FlowOutcome::Kind::completed,
        restored->title(), restored->detail()};
}

} // namespace vellora

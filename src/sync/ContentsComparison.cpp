/*
 * Takes the differing files of a contents verification through two steps: first their audio is
 * tested on both sides and sorted into findings, then those findings are logged and the source is
 * copied where they allow it.
 */
#include "ContentsComparison.h"

#include "RunTexts.h"

namespace vellora {

ContentFindings judgeDifferingFiles(RunContext& context, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return ContentFindings{};
    context.report().status(RunTexts::testingFiles(paths.size()));
    SyncEngine& engine = context.engine();
    const auto stopped = [&context] { return context.isStopped(); };
    // The decoder runs here.
    const SyncEngine::ReadableCopies copies = engine.readableCopies(paths);
    auto findings = ContentFindings::sort(paths, findDamagedFiles(paths, engine.mirroredSourceFolder(), stopped),
        findDamagedFiles(paths, copies.folder, stopped));
    // A stopped search returns only the damage found so far, and `sort` takes an untested file for
    // a changed one. Without this throw, a damaged source could be copied over its good copy.
    context.throwIfStopped();
    return findings;
}

void repairCopies(RunContext& context, const ContentFindings& findings)
{
    context.report().log(findings.logLines());
    const std::vector<std::string> copies = findings.filesToCopy();
    if (copies.empty())
        return;
    context.report().status(RunTexts::repairing);
    context.report().log(RunTexts::heading("Copying the source over the differing copies"));
    context.engine().replaceAtDestination(copies, context.report().rsyncLines());
}

} // namespace vellora

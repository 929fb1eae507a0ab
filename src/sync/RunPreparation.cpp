#include "RunPreparation.h"

#include "FlowError.h"
#include "RunTexts.h"
#include "engine/RsyncRequirements.h"

#include <functional>

namespace vellora {

namespace {

/// The version `read` finds of the rsync at `end`, told to the events; a failure is told too,
/// and a stop counts as one: the status must not claim an rsync that was never reached. None,
/// and nothing told, where that end has no rsync of its own to read (a local destination).
std::optional<RsyncVersionInfo> checkRsync(
    RunContext& context, RsyncEnd end, const std::function<std::optional<RsyncVersionInfo>()>& read)
{
    std::optional<RsyncVersionInfo> info;
    try {
        info = read();
    } catch (...) {
        const std::string failure = FlowError::from(std::current_exception()).message;
        context.report().with([&](RunEvents& events) { events.rsyncChecked(end, std::nullopt, failure); });
        throw;
    }
    if (info)
        context.report().with([&](RunEvents& events) { events.rsyncChecked(end, info, std::nullopt); });
    return info;
}

} // namespace

std::shared_ptr<const StoredNamePlan> prepareRun(RunContext& context)
{
    SyncEngine& engine = context.engine();
    const auto localInfo = checkRsync(context, RsyncEnd::local,
        [&engine]() -> std::optional<RsyncVersionInfo> { return engine.localRsyncVersion(); });
    SyncEngine::validateRequirements(*localInfo, "local", RsyncRequirements::minimumLocalVersion);
    context.report().log(RunTexts::rsyncLine(RsyncEnd::local, localInfo->displayLine));
    if (const auto serverInfo
        = checkRsync(context, RsyncEnd::server, [&engine] { return engine.validateRemoteRsync(); }))
        context.report().log(RunTexts::rsyncLine(RsyncEnd::server, serverInfo->displayLine));

    const FileSystemType fileSystem = engine.destinationFileSystem();
    context.report().with([&](RunEvents& events) { events.destinationFileSystemFound(fileSystem); });
    if (const auto note = RunTexts::fileSystemNote(fileSystem))
        context.report().log(*note);

    auto plan = engine.storedNamePlan();
    if (!plan)
        return plan;
    if (!plan->refusals.empty())
        throw NamesCannotBeStored(*plan);
    for (const StoredNamePlan::MappedName& mapped : plan->mappedNames)
        context.report().log(RunTexts::storedWithLookAlikes(mapped.sourcePath, mapped.storedPath));
    return plan;
}

SourceContents listSource(RunContext& context, bool measuresBytes)
{
    SourceContents source = SourceContents::of(context.configuration().sourcePath, measuresBytes);
    if (!source.namesNotUtf8.empty())
        throw SourceNamesNotUtf8(source.namesNotUtf8);
    return source;
}

} // namespace vellora

#include "RunPreparation.h"

#include "FlowError.h"
#include "RunTexts.h"
#include "engine/RsyncRequirements.h"

namespace vellora {

namespace {

RsyncVersionInfo checkLocalRsync(RunContext& context)
{
    RsyncVersionInfo info;
    try {
        info = context.engine().localRsyncVersion();
    } catch (...) {
        const std::string failure = FlowError::from(std::current_exception()).message;
        context.report().with([&](RunEvents& events) { events.rsyncChecked(RsyncEnd::local, std::nullopt, failure); });
        throw;
    }
    context.report().with([&](RunEvents& events) { events.rsyncChecked(RsyncEnd::local, info, std::nullopt); });
    SyncEngine::validateRequirements(info, "local", RsyncRequirements::minimumLocalVersion);
    return info;
}

/// None for a destination without a server.
std::optional<RsyncVersionInfo> checkServerRsync(RunContext& context)
{
    std::optional<RsyncVersionInfo> info;
    try {
        info = context.engine().validateRemoteRsync();
    } catch (...) {
        // A stop counts too: the status must not claim a server that was never reached.
        const std::string failure = FlowError::from(std::current_exception()).message;
        context.report().with([&](RunEvents& events) { events.rsyncChecked(RsyncEnd::server, std::nullopt, failure); });
        throw;
    }
    if (info)
        context.report().with([&](RunEvents& events) { events.rsyncChecked(RsyncEnd::server, info, std::nullopt); });
    return info;
}

} // namespace

std::shared_ptr<const StoredNamePlan> prepareRun(RunContext& context)
{
    context.report().log("Local " + checkLocalRsync(context).displayLine);
    if (const auto serverInfo = checkServerRsync(context))
        context.report().log("Remote " + serverInfo->displayLine);

    const FileSystemType fileSystem = context.engine().destinationFileSystem();
    context.report().with([&](RunEvents& events) { events.destinationFileSystemFound(fileSystem); });
    if (const auto note = RunTexts::fileSystemNote(fileSystem))
        context.report().log(*note);

    auto plan = context.engine().storedNamePlan();
    if (!plan)
        return plan;
    if (!plan->refusals.empty())
        throw NamesCannotBeStored(*plan);
    for (const StoredNamePlan::MappedName& mapped : plan->mappedNames)
        context.report().log(
            "Stored with look-alike characters: " + mapped.sourcePath + " \u2192 " + mapped.storedPath);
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

// What a synchronization keeps at the destination: the runs' folders of deleted and replaced
// files, listed, pruned and cleaned through the same rsync and ssh as the mirror.
#include "EngineFolders.h"
#include "RsyncInvocation.h"
#include "SyncEngine.h"
#include "SyncEngineError.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContents.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace vellora {

namespace {

/// Whether every folder from `folder` down to the one holding `path` is a real folder, so a
/// removal there never follows a link out of it.
bool liesWithin(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    std::filesystem::path at = folder;
    for (const auto& part : path.parent_path()) {
        at /= part;
        std::error_code error;
        if (std::filesystem::symlink_status(at, error).type() != std::filesystem::file_type::directory)
            return false;
    }
    return true;
}

/// The files a restore copied, or would copy, from its itemized output; an rsync failure throws.
std::vector<std::string> copiedFiles(const std::pair<int, std::string>& run)
{
    const auto& [exitStatus, output] = run;
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
    std::vector<std::string> copied;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (const auto bar = line.find('|'); bar != std::string::npos && line.size() > 2 && line[1] == 'f')
            copied.push_back(line.substr(bar + 1));
    return copied;
}

} // namespace

std::vector<KeptVersions::Run> SyncEngine::keptVersions()
{
    RsyncInvocation::validateRemoteConfiguration(m_configuration);
    const SyncConfiguration configuration = withRealFolderPaths(m_configuration);
    if (configuration.destination.kind == DestinationKind::local
        && !std::filesystem::is_directory(
            std::filesystem::path(configuration.destination.path) / KeptVersions::folderName))
        return {};
    const auto [exitStatus, output] = runToEnd(
        requireRsync().string(), RsyncInvocation::keptVersionsListArguments(configuration, sharedControlPath()));
    // A destination that never kept anything has no versions folder.
    if (exitStatus == RsyncInvocation::partialTransferExitStatus
        && output.find("No such file or directory") != std::string::npos)
        return {};
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
    std::vector<KeptVersions::Run> runs = KeptVersions::fromListing(output);
    std::vector<std::string> named;
    for (const KeptVersions::Run& run : runs)
        if (run.hasStoredNames)
            named.push_back(run.name);
    if (named.empty())
        return runs;
    const auto tables = storedNameTables(named);
    for (KeptVersions::Run& run : runs)
        if (const auto names = tables.find(run.name); names != tables.end())
            for (std::string& file : run.files)
                file = names->second.sourcePath(file);
    return runs;
}

std::map<std::string, StoredNameTable> SyncEngine::storedNameTables(const std::vector<std::string>& runs)
{
    const EmptyTemporaryFolder folder;
    const auto [exitStatus, output] = runToEnd(requireRsync().string(),
        RsyncInvocation::storedNamesFetchArguments(
            withRealFolderPaths(m_configuration), folder.path(), runs, sharedControlPath()));
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
    std::map<std::string, StoredNameTable> tables;
    const auto read = [&](const std::string& key, const std::filesystem::path& file) {
        if (const auto contents = readFileContents(file))
            tables.emplace(key, StoredNameTable::fromFile(*contents));
    };
    read("", std::filesystem::path(folder.path()) / RsyncInvocation::storedNamesFileName);
    std::error_code ignored;
    for (const auto& run :
        std::filesystem::directory_iterator(std::filesystem::path(folder.path()) / KeptVersions::folderName, ignored))
        read(run.path().filename().string(), run.path() / RsyncInvocation::storedNamesFileName);
    return tables;
}

void SyncEngine::keepStoredNames()
{
    const auto plan = storedNamePlan();
    if (!plan || !m_keptVersionsRun)
        return;
    // The names at the top are still those of the files this run replaced or deleted.
    const StoredNameTable names = storedNameTables()[""].mergedWith(plan->mappedNames);
    if (names.empty())
        return;
    const EmptyTemporaryFolder folder;
    const auto file = std::filesystem::path(folder.path()) / RsyncInvocation::storedNamesFileName;
    writeFileAtomically(file, names.fileContents(), 0644);
    const auto [exitStatus, output] = runToEnd(requireRsync().string(),
        RsyncInvocation::keptNamesArguments(
            withRealFolderPaths(m_configuration), *m_keptVersionsRun, file.string(), sharedControlPath()));
    throwUnlessArrived(exitStatus, RsyncOutputState::of(output), plan->fileSystem.family());
}

std::vector<std::string> SyncEngine::restoreKeptVersions(const std::string& run, const std::vector<std::string>& paths,
    const std::string& toFolder, bool overwrite, bool dryRun)
{
    if (!KeptVersions::runTime(run) || !std::ranges::all_of(paths, staysBelow))
        throw std::invalid_argument("Name a kept run and paths inside it.");
    if (toFolder.empty() || !std::filesystem::is_directory(toFolder))
        throw std::invalid_argument("Choose a folder to restore into: "
            + (toFolder.empty() ? "none is chosen" : toFolder + " is not one") + ".");
    RsyncInvocation::validateRemoteConfiguration(m_configuration);
    if (const auto names = storedNameTables({run})[run]; !names.empty())
        return restoreUnderLibraryNames(run, paths, toFolder, overwrite, dryRun, names);
    return copiedFiles(runToEnd(requireRsync().string(),
        RsyncInvocation::restoreArguments(
            withRealFolderPaths(m_configuration), run, paths, toFolder, overwrite, dryRun, sharedControlPath())));
}

std::vector<std::string> SyncEngine::restoreUnderLibraryNames(const std::string& run,
    const std::vector<std::string>& paths, const std::string& toFolder, bool overwrite, bool dryRun,
    const StoredNameTable& names)
{
    std::vector<std::string> storedPaths;
    std::ranges::transform(
        paths, std::back_inserter(storedPaths), [&](const std::string& path) { return names.storedPath(path); });
    // On the same drive as the files' places, so that each is renamed there, never copied twice.
    const EmptyTemporaryFolder fetched(toFolder);
    const std::vector<std::string> copied = copiedFiles(runToEnd(requireRsync().string(),
        RsyncInvocation::restoreArguments(withRealFolderPaths(m_configuration), run, storedPaths, fetched.path(), true,
            dryRun, sharedControlPath())));
    std::vector<std::string> restored;
    for (const std::string& stored : copied) {
        const std::string path = names.sourcePath(stored);
        const std::filesystem::path place = std::filesystem::path(toFolder) / path;
        std::error_code error;
        if (!overwrite && std::filesystem::symlink_status(place, error).type() != std::filesystem::file_type::not_found)
            continue;
        if (!dryRun) {
            std::filesystem::create_directories(place.parent_path());
            std::filesystem::rename(std::filesystem::path(fetched.path()) / stored, place);
        }
        restored.push_back(path);
    }
    return restored;
}

void SyncEngine::removeKeptVersions(const std::vector<std::string>& runs)
{
    if (runs.empty())
        return;
    RsyncInvocation::validateRemoteConfiguration(m_configuration);
    const EmptyTemporaryFolder emptyFolder;
    const auto [exitStatus, output] = runToEnd(requireRsync().string(),
        RsyncInvocation::keptVersionsRemovalArguments(
            withRealFolderPaths(m_configuration), emptyFolder.path(), runs, sharedControlPath()));
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
}

void SyncEngine::forgetKeptPaths(const std::string& run, const std::vector<std::string>& paths)
{
    std::vector<std::string> kept;
    std::ranges::copy_if(paths, std::back_inserter(kept), staysBelow);
    if (kept.empty() || !KeptVersions::runTime(run))
        return;
    const SyncConfiguration configuration = withRealFolderPaths(m_configuration);
    if (configuration.destination.kind == DestinationKind::local) {
        const auto folder = std::filesystem::path(configuration.destination.path) / KeptVersions::folderName / run;
        for (const std::string& path : kept) {
            std::error_code ignored;
            if (liesWithin(folder, path))
                std::filesystem::remove_all(folder / path, ignored);
        }
        return;
    }
    RsyncInvocation::validateRemoteConfiguration(m_configuration);
    runSsh(RsyncInvocation::keptPathsRemovalArguments(configuration, run, kept, sharedControlPath()));
}

} // namespace vellora

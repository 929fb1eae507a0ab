// What a contents verification asks of the destination beyond a dry run: listed files compared
// by content, the copies it judges fetched from a server, and the files it copies over damaged
// or changed copies; and the whole copies fetched to replace damaged library files.
#include "EngineFolders.h"
#include "RsyncInvocation.h"
#include "RsyncPreviewParser.h"
#include "StoredNameView.h"
#include "SyncEngine.h"
#include "SyncEngineError.h"
#include "config/SyncConfigurationValidator.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContents.h"
#include "platform/text/Text.h"

namespace vellora {

namespace {

/// Writes the paths as rsync's --from0 list reads them, into a file of `folder`; the file's path.
std::string writePathList(const EmptyTemporaryFolder& folder, const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths)
        list += path + '\0';
    const std::string file = folder.path() + "/paths";
    writeFileAtomically(file, list, 0600);
    return file;
}

} // namespace

void SyncEngine::replaceAtDestination(const std::vector<std::string>& paths, const OutputLinesHandler& onOutput)
{
    runOverListedFiles(paths, RsyncInvocation::ListedFiles::replace, onOutput);
}

std::vector<std::string> SyncEngine::copiesDifferingFrom(
    const std::vector<std::string>& paths, const OutputLinesHandler& onOutput)
{
    return m_destination->copiesDifferingFrom(*this, paths, mirroredSourceFolder(), onOutput);
}

std::string SyncEngine::compareListedFiles(const std::vector<std::string>& paths, const OutputLinesHandler& onOutput)
{
    return runOverListedFiles(paths, RsyncInvocation::ListedFiles::compareContents, onOutput);
}

void SyncEngine::fetch(const std::vector<std::string>& paths, const std::string& toFolder)
{
    fetchFromDestination(paths, toFolder);
}

std::string SyncEngine::runOverListedFiles(
    const std::vector<std::string>& paths, RsyncInvocation::ListedFiles what, const OutputLinesHandler& onOutput)
{
    if (paths.empty())
        return {};
    m_destination->validate();
    requireRsync();
    SyncConfigurationValidator().validateFoldersInPlace(m_configuration);
    SyncConfiguration configuration = withRealFolderPaths(m_configuration);
    const FileSystemFamily destination = destinationFileSystem().family();
    if (const StoredNameView* view = storedNameView())
        configuration.sourcePath = view->folder();
    const EmptyTemporaryFolder listFolder;
    return runReadingLines(RsyncInvocation::listedFilesArguments(configuration, writePathList(listFolder, paths), what,
                               sharedControlPath(), destination, m_keptVersionsRun),
        what == RsyncInvocation::ListedFiles::compareContents, destination, onOutput);
}

void SyncEngine::fetchFromDestination(const std::vector<std::string>& paths, const std::string& toFolder)
{
    if (paths.empty())
        return;
    m_destination->validate();
    const SyncConfiguration configuration = withRealFolderPaths(m_configuration);
    const EmptyTemporaryFolder listFolder;
    const auto [exitStatus, output] = runToEnd(requireRsync().string(),
        RsyncInvocation::destinationFetchArguments(
            configuration, writePathList(listFolder, paths), toFolder, sharedControlPath()));
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
}

std::vector<StoredNamePlan::MappedName> SyncEngine::fetchLibraryCopies(
    const std::vector<std::string>& paths, const std::string& toFolder)
{
    SyncConfigurationValidator().validateFoldersInPlace(m_configuration);
    const auto plan = storedNamePlan();
    const StoredNameTable names = plan ? StoredNameTable(plan->mappedNames) : StoredNameTable();
    std::vector<StoredNamePlan::MappedName> wanted;
    std::vector<std::string> storedPaths;
    for (const std::string& path : paths) {
        // A name the table does not know is the library's own.
        const std::string libraryPath = names.sourcePath(path);
        storedPaths.push_back(plan ? plan->storedPath(libraryPath) : libraryPath);
        wanted.push_back({libraryPath, storedPaths.back()});
    }
    fetchFromDestination(storedPaths, toFolder);
    return wanted;
}

} // namespace vellora

// What a synchronization keeps at the destination: the runs' folders of deleted and replaced
// files, listed, pruned and cleaned through the same rsync and ssh as the mirror.
#include "EngineFolders.h"
#include "RsyncInvocation.h"
#include "RsyncItem.h"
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

/// The files a restore copied, or would copy, from its itemized output; an rsync failure throws.
std::vector<std::string> copiedFiles(const std::pair<int, std::string>& run)
{
    const auto& [exitStatus, output] = run;
    // The throw comes before any parsing, so a restore that failed part way gives no list of the
    // files it did copy; rsync's whole output goes into the error's details.
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
    // Lines that RsyncItem cannot read and items that are not regular files, such as folders, are
    // passed over.
    std::vector<std::string> copied;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (const auto item = RsyncItem::read(line, RsyncItem::Format::preview); item && item->isRegularFile())
            copied.emplace_back(item->path);
    return copied;
}

} // namespace

// Lists the versions folder afresh, with file names as they are stored there; readRunRecords
// supplies the tables that turn them into library names. An empty listing means that nothing is
// kept, while a folder that could not be read throws.
KeptVersions::Listing SyncEngine::keptVersionsFolder()
{
    m_destination->validate();
    const SyncConfiguration configuration = withRealFolderPaths(m_configuration);
    if (m_destination->certainlyKeepsNoVersions())
        return {};
    const auto [exitStatus, output] = runToEnd(
        requireRsync().string(), RsyncInvocation::keptVersionsListArguments(configuration, sharedControlPath()));
    // A destination that never kept anything has no versions folder.
    if (exitStatus == RsyncInvocation::partialTransferExitStatus
        && output.find("No such file or directory") != std::string::npos)
        return {};
    // Has to follow the test for a missing folder, which also comes with a nonzero status. Other
    // failures throw, so that an unreadable folder is not taken for an empty one.
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
    KeptVersions::Listing listing = KeptVersions::fromListing(output);
    // Throwing here also stops a restore, since restoreKeptVersions starts from this listing.
    if (listing.isLink)
        throw SyncEngineError(SyncEngineError::KeptVersionsElsewhere{});
    return listing;
}

// Fills in `record` and `storedNamesIgnored` of the runs in place and returns the name tables by
// run name; a run without an entry needs no translation. Call it while `files` still holds the
// stored names, because readBack builds its table from them.
std::map<std::string, StoredNameTable> SyncEngine::readRunRecords(std::vector<KeptVersions::Run>& runs)
{
    std::vector<std::string> withRecords;
    for (const KeptVersions::Run& run : runs)
        if (run.hasStoredNames || run.hasRecord)
            withRecords.push_back(run.name);
    std::map<std::string, StoredNameTable> tables;
    if (withRecords.empty())
        return tables;
    KeptRecords records = fetchKeptRecords(withRecords);
    for (KeptVersions::Run& run : runs) {
        if (const auto record = records.runs.find(run.name); record != records.runs.end())
            run.record = record->second;
        // There are three cases: no entry means that no names file came, an entry without a value
        // means that one came and was refused, and an entry with a value is the table to use.
        const auto names = records.runNames.find(run.name);
        if (names != records.runNames.end() && names->second) {
            tables.emplace(run.name, std::move(*names->second));
            continue;
        }
        // A names file refused, or lost although the run wrote one: the look-alikes are read
        // back through their own table rather than given back as they are stored.
        run.storedNamesIgnored = names != records.runNames.end();
        // A lost names file leaves `storedNamesIgnored` false; the run's record is then the one
        // sign that its names need translating.
        if (run.storedNamesIgnored || (run.record && run.record->keptStoredNames))
            tables.emplace(run.name, StoredNameTable::readBack(run.files));
    }
    return tables;
}

std::vector<KeptVersions::Run> SyncEngine::keptVersions()
{
    return keptVersionsListing().runs;
}

KeptVersions::Listing SyncEngine::keptVersionsListing()
{
    KeptVersions::Listing listing = keptVersionsFolder();
    const auto tables = readRunRecords(listing.runs);
    // The stored names are overwritten here. Code that needs them must start from
    // keptVersionsFolder, as restoreKeptVersions does.
    for (KeptVersions::Run& run : listing.runs)
        if (const auto names = tables.find(run.name); names != tables.end())
            for (std::string& file : run.files)
                file = names->second.sourcePath(file);
    return listing;
}

// Copies the names and record files of the given runs into a temporary folder with one rsync call
// and parses them there. With an empty list it still looks for the table at the destination's top,
// which is all keepRunRecord wants from it.
SyncEngine::KeptRecords SyncEngine::fetchKeptRecords(const std::vector<std::string>& runs)
{
    const EmptyTemporaryFolder folder;
    const auto [exitStatus, output] = runToEnd(requireRsync().string(),
        RsyncInvocation::runRecordsFetchArguments(
            withRealFolderPaths(m_configuration), folder.path(), runs, sharedControlPath()));
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
    KeptRecords records;
    const std::filesystem::path fetched(folder.path());
    if (const auto contents = readFileContents(fetched / RsyncInvocation::storedNamesFileName))
        records.topNames = StoredNameTable::fromFile(*contents);
    for (const std::string& run : runs) {
        const auto runFolder = fetched / KeptVersions::folderName / run;
        // A refused names file is entered without a value, so that readRunRecords can tell it from
        // one that never came. A refused record gets no entry, just like a missing one.
        if (const auto contents = readFileContents(runFolder / RsyncInvocation::storedNamesFileName))
            records.runNames.emplace(run, StoredNameTable::fromFile(*contents));
        if (const auto contents = readFileContents(runFolder / KeptVersions::recordFileName))
            if (const auto record = KeptVersions::recordFrom(*contents))
                records.runs.emplace(run, *record);
    }
    return records;
}

// Writes the run's record, and its name table when there are names to keep, into a temporary
// folder and sends them to the run's folder in one rsync call. Without a run in m_keptVersionsRun
// it does nothing.
void SyncEngine::keepRunRecord()
{
    if (!m_keptVersionsRun)
        return;
    const EmptyTemporaryFolder folder;
    std::vector<std::string> files;
    // A copy, so that the flag set below reaches the written file and the member stays as it was.
    KeptVersions::Record record = m_keptVersionsRecord;
    const auto plan = storedNamePlan();
    if (plan) {
        // The names at the top are still those of the files this run replaced or deleted.
        const StoredNameTable names
            = fetchKeptRecords({}).topNames.value_or(StoredNameTable{}).mergedWith(plan->mappedNames);
        if (!names.empty()) {
            files.push_back((std::filesystem::path(folder.path()) / RsyncInvocation::storedNamesFileName).string());
            writeFileAtomically(files.back(), names.fileContents(), 0644);
            // Must be set before recordContents turns the record into text. It is what lets
            // readRunRecords notice later that a names file has been lost.
            record.keptStoredNames = true;
        }
    }
    files.push_back((std::filesystem::path(folder.path()) / KeptVersions::recordFileName).string());
    writeFileAtomically(files.back(), KeptVersions::recordContents(record), 0644);
    const auto [exitStatus, output] = runToEnd(requireRsync().string(),
        RsyncInvocation::keptRunFilesArguments(
            withRealFolderPaths(m_configuration), *m_keptVersionsRun, files, sharedControlPath()));
    throwUnlessArrived(exitStatus, RsyncOutputState::of(output), destinationFileSystem().family());
}

// Makes its checks before copying anything: the run's name, the paths, the folder, then what the
// destination really lists. Unusable arguments throw std::invalid_argument and rsync failures
// SyncEngineError. `paths` are library names, and the result names the files copied or, in a dry
// run, those that would be.
std::vector<std::string> SyncEngine::restoreKeptVersions(const std::string& run, const std::vector<std::string>& paths,
    const std::string& toFolder, bool overwrite, bool dryRun)
{
    if (!KeptVersions::runTime(run) || !std::ranges::all_of(paths, staysBelow))
        throw std::invalid_argument("Name a kept run and paths inside it.");
    if (toFolder.empty() || !std::filesystem::is_directory(toFolder))
        throw std::invalid_argument("Choose a folder to restore into: "
            + (toFolder.empty() ? "none is chosen" : toFolder + " is not one") + ".");
    if (m_destination->holdsFolder(toFolder))
        throw std::invalid_argument("Choose a folder to restore into outside the destination: " + toFolder
            + " is part of it, and the next synchronization would replace or delete what is restored there.");
    KeptVersions::Listing listing = keptVersionsFolder();
    const auto tables = readRunRecords(listing.runs);
    const auto kept = std::ranges::find(listing.runs, run, &KeptVersions::Run::name);
    if (kept == listing.runs.end())
        throw std::invalid_argument("The destination keeps nothing of a synchronization named " + run + ".");
    const auto names = tables.find(run);
    // Has to outlive `table`, which refers to it when the run has no names of its own.
    const StoredNameTable noNames;
    const StoredNameTable& table = names == tables.end() ? noNames : names->second;
    // Only what the listing shows as the run's own files and folders: never through a link.
    for (const std::string& path : paths)
        if (!std::ranges::any_of(kept->files, [&](const std::string& file) {
                const std::string named = table.sourcePath(file);
                // The added slash keeps the match to whole folder names: "A/B" covers
                // "A/B/01.flac" but not "A/Bonus/01.flac".
                return named == path || named.starts_with(path + "/");
            }))
            throw std::invalid_argument("The synchronization of " + run + " kept nothing at " + path + ".");
    // rsync writes files under their stored names, so a run with a table takes the way through a
    // temporary folder, where they can be renamed.
    if (!table.empty())
        return restoreUnderLibraryNames(run, paths, toFolder, overwrite, dryRun, table);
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
    // Overwriting is always on for this fetch because its target starts empty; the caller's
    // `overwrite` is applied file by file below. The same holds in a dry run, where the loop drops
    // the files already in place.
    const std::vector<std::string> copied = copiedFiles(runToEnd(requireRsync().string(),
        RsyncInvocation::restoreArguments(withRealFolderPaths(m_configuration), run, storedPaths, fetched.path(), true,
            dryRun, sharedControlPath())));
    std::vector<std::string> restored;
    for (const std::string& stored : copied) {
        const std::string path = names.sourcePath(stored);
        const std::filesystem::path place = std::filesystem::path(toFolder) / path;
        std::error_code error;
        // symlink_status looks at a link itself, so even a dangling link counts as taken. Only a
        // clear not_found lets the file through: a place whose status cannot be read is skipped,
        // not replaced.
        if (!overwrite && std::filesystem::symlink_status(place, error).type() != std::filesystem::file_type::not_found)
            continue;
        if (!dryRun) {
            // The renamed path may lie in folders that do not exist yet. The rename replaces a
            // file already there, which the test above has allowed. If either call throws, the
            // files moved before it stay in `toFolder`.
            std::filesystem::create_directories(place.parent_path());
            std::filesystem::rename(std::filesystem::path(fetched.path()) / stored, place);
        }
        restored.push_back(path);
    }
    return restored;
}

// An empty list returns before the destination is validated or rsync is looked for. Otherwise the
// destination is validated first, and a nonzero exit status throws.
void SyncEngine::removeKeptVersions(const std::vector<std::string>& runs)
{
    if (runs.empty())
        return;
    m_destination->validate();
    const EmptyTemporaryFolder emptyFolder;
    const auto [exitStatus, output] = runToEnd(requireRsync().string(),
        RsyncInvocation::keptVersionsRemovalArguments(
            withRealFolderPaths(m_configuration), emptyFolder.path(), runs, sharedControlPath()));
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output)});
}

// Unlike restoreKeptVersions, this drops unusable input quietly: paths that fail staysBelow are
// left out, and nothing happens when none remains or the run's name holds no time. The removal
// itself is left to the destination, which is handed this engine.
void SyncEngine::forgetKeptPaths(const std::string& run, const std::vector<std::string>& paths)
{
    std::vector<std::string> kept;
    std::ranges::copy_if(paths, std::back_inserter(kept), staysBelow);
    if (kept.empty() || !KeptVersions::runTime(run))
        return;
    m_destination->removeKeptPaths(*this, run, kept);
}

} // namespace vellora

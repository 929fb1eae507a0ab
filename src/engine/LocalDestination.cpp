/*
 * Answers questions about a destination folder on this computer by looking at the file system
 * directly. What concerns the drive or the user's choice uses the folder as configured; what
 * compares, looks for or removes files uses it with its links resolved. Relative paths are
 * appended to that resolved folder, and nothing is remembered between calls, so each answer
 * reflects the disk at that moment.
 */
#include "LocalDestination.h"

#include "EngineFolders.h"
#include "FreeSpace.h"
#include "KeptVersions.h"
#include "config/SyncConfigurationValidator.h"
#include "library/LocalLibraryManifest.h"
#include "platform/Cancelled.h"
#include "platform/drives/FolderIdentity.h"
#include "platform/drives/VolumeIdentity.h"
#include "platform/files/FileContents.h"

#include <algorithm>

namespace vellora {

namespace fs = std::filesystem;

namespace {

// A link counts as present even when its target is gone, since it is not followed. A refused
// permission gives another type than not_found, so only a confirmed absence answers true.
bool isMissing(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

/// Whether every folder from `folder` down to the one holding `path` is a real folder, so a
/// removal there never follows a link out of it.
bool liesWithin(const fs::path& folder, const fs::path& path)
{
    fs::path at = folder;
    // For path "v/run/a/b.txt" this checks v, v/run and v/run/a below the folder, but not b.txt
    // itself.
    for (const auto& part : path.parent_path()) {
        at /= part;
        std::error_code error;
        // A link to a folder is reported as a link here, so it ends the walk just as a missing
        // part does.
        if (fs::symlink_status(at, error).type() != fs::file_type::directory)
            return false;
    }
    return true;
}

} // namespace

LocalDestination::LocalDestination(const SyncConfiguration& configuration)
    : m_configuration(configuration)
{
}

std::optional<fs::path> LocalDestination::localFolder() const
{
    return chosenFolder();
}

fs::path LocalDestination::realFolder() const
{
    // Resolved anew on each call; a method that handles several files takes it once, so that all
    // of them are judged in the same place.
    return withRealFolderPaths(m_configuration).destination.path;
}

std::optional<std::int64_t> LocalDestination::freeBytes(DestinationRunner&) const
{
    return FreeSpace::ofLocalFolder(chosenFolder());
}

FileSystemType LocalDestination::fileSystem(DestinationRunner&) const
{
    return FileSystemType::ofFolder(chosenFolder()).value_or(FileSystemType::named(""));
}

bool LocalDestination::holdsPublishedFiles(
    DestinationRunner&, const std::vector<std::pair<fs::path, std::string>>& published) const
{
    const fs::path folder = realFolder();
    // Stops at the first file that differs; an empty list answers true.
    return std::ranges::all_of(
        published, [&](const auto& file) { return haveSameContents(file.first, folder / file.second); });
}

bool LocalDestination::certainlyHoldsNoIndex() const
{
    // A drive gone since the check holds no index either: the invalidation's run says what is wrong.
    try {
        SyncConfigurationValidator().validateFoldersInPlace(m_configuration);
    } catch (const SyncConfigurationValidator::ValidationError&) {
        // False means "not certain", not that an index is there.
        return false;
    }
    return isMissing(realFolder() / LocalLibraryManifest::fileName);
}

std::optional<std::string> LocalDestination::unidentifiedDrive() const
{
    const auto mount = mountHolding(chosenFolder().string());
    // No mount found and a mount of an identified kind give the same answer: nothing to report.
    if (!mount || !isUnidentifiedFuseDrive(*mount))
        return std::nullopt;
    return mount->mountPoint;
}

std::vector<std::string> LocalDestination::copiesDifferingFrom(DestinationRunner& runner,
    const std::vector<std::string>& paths, const fs::path& sourceFolder, const OutputLinesHandler&) const
{
    // Read here: for the few files of a slice, starting rsync would cost more than the reading.
    SyncConfigurationValidator().validateFoldersInPlace(m_configuration);
    // Resolved only after the check above, which throws when the folders are not in place;
    // otherwise an absent drive would look like one without differing copies.
    const fs::path folder = realFolder();
    std::vector<std::string> differing;
    for (const std::string& path : paths) {
        // Asked before each file, so a stop waits for one comparison at most and never yields a
        // partial list.
        if (runner.isStopped())
            throw Cancelled();
        std::error_code error;
        // A missing copy, a link or a folder is passed over, not reported as differing.
        if (fs::symlink_status(folder / path, error).type() != fs::file_type::regular)
            continue;
        if (!haveSameContents(sourceFolder / path, folder / path))
            differing.push_back(path);
    }
    return differing;
}

std::string LocalDestination::readableCopies(
    DestinationRunner&, const std::vector<std::string>&, std::unique_ptr<EmptyTemporaryFolder>&) const
{
    // The copies can be read where they are, so nothing is fetched and the caller's temporary
    // folder pointer stays as it was.
    return chosenFolder().string();
}

bool LocalDestination::wentAway() const
{
    return !SyncConfigurationValidator().isDestinationAvailable(m_configuration.destination);
}

bool LocalDestination::certainlyKeepsNoVersions() const
{
    return isMissing(realFolder() / KeptVersions::folderName);
}

bool LocalDestination::holdsFolder(const fs::path& folder) const
{
    std::error_code error;
    const auto destination = fs::weakly_canonical(chosenFolder(), error);
    const auto place = fs::weakly_canonical(folder, error);
    // With destination /m/lib, the folder /m/lib/a gives "a" and /m/lib itself gives ".", both
    // held; /m/other gives "../other", which is not.
    const auto relative = place.lexically_relative(destination);
    return !error && !relative.empty() && *relative.begin() != "..";
}

void LocalDestination::removeKeptPaths(
    DestinationRunner&, const std::string& run, const std::vector<std::string>& paths) const
{
    const fs::path destination = realFolder();
    const auto inRun = fs::path(KeptVersions::folderName) / run;
    for (const std::string& path : paths) {
        std::error_code ignored;
        // Checked again for each path, right before its removal. remove_all deletes a final link
        // as a link, and a failure is dropped so that the remaining paths still get their turn.
        if (liesWithin(destination, inRun / path))
            fs::remove_all(destination / inRun / path, ignored);
    }
}

} // namespace vellora

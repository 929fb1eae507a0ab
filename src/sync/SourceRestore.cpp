/*
 * Puts fetched copies in the place of damaged library files and words the result for the log and
 * the window. carryOut() works in two passes: it first judges the copies and the library files,
 * then decides file by file, so that a stop during the judging leaves the library untouched. Each
 * file ends up in exactly one of the two lists, `restored` or `notRestored`, and the three text
 * methods read nothing but these lists.
 */
#include "SourceRestore.h"

#include "DamagedFiles.h"
#include "RunTexts.h"

#include <algorithm>

namespace vellora {

namespace {

// Does not follow links, so a symbolic link is not a regular file. A failing status query gives
// another type and so counts as no regular file.
bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

// Only a definite "not found" counts as absent. When the status cannot be read the file counts as
// there, so it is not overwritten as if it were gone.
bool isThere(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

} // namespace

std::optional<SourceRestore> SourceRestore::carryOut(const std::vector<StoredNamePlan::MappedName>& files,
    const std::filesystem::path& fetchedFolder, const std::filesystem::path& library,
    const std::function<bool()>& stopped, const std::function<bool(const std::filesystem::path&)>& moveToTrash)
{
    std::vector<std::string> libraryPaths;
    std::vector<std::string> storedPaths;
    for (const StoredNamePlan::MappedName& file : files) {
        libraryPaths.push_back(file.sourcePath);
        // Missing copies are not handed to the judging. They are therefore not in `damagedCopies`
        // either, which is why the second pass asks for the file itself before it looks there.
        if (isRegularFile(fetchedFolder / file.storedPath))
            storedPaths.push_back(file.storedPath);
    }
    const std::vector<DamagedFile> damagedCopies = findDamagedFiles(storedPaths, fetchedFolder.string(), stopped);
    const std::vector<DamagedFile> damagedInLibrary = findDamagedFiles(libraryPaths, library.string(), stopped);
    // What was not judged is not known to be whole.
    if (stopped())
        return std::nullopt;

    SourceRestore restore;
    for (const StoredNamePlan::MappedName& file : files) {
        const auto refuse = [&](std::string reason) { restore.notRestored.push_back({file.sourcePath, reason}); };
        const std::filesystem::path copy = fetchedFolder / file.storedPath;
        const std::filesystem::path place = library / file.sourcePath;
        const auto damagedCopy = std::ranges::find(damagedCopies, file.storedPath, &DamagedFile::path);
        // A file the user deleted meanwhile is simply given back.
        const bool inLibrary = isThere(place);
        // The order of the tests matters: the library file goes to the Trash only after its copy
        // was found present and not damaged, and the library file itself damaged. moveToTrash() is
        // the last condition because it is the only one that changes anything.
        if (!isRegularFile(copy))
            refuse("the destination has no copy of it");
        else if (damagedCopy != damagedCopies.end())
            refuse("its copy at the destination looks damaged too (" + damagedCopy->reason + ")");
        else if (inLibrary
            && std::ranges::find(damagedInLibrary, file.sourcePath, &DamagedFile::path) == damagedInLibrary.end())
            refuse("it does not look damaged");
        else if (inLibrary && !moveToTrash(place))
            refuse("it could not be moved to the Trash");
        else {
            std::error_code error;
            std::filesystem::create_directories(place.parent_path(), error);
            // Replaces the error of create_directories(): if the folder could not be made, the
            // rename fails too and gives the reason. A rename works only within one file system,
            // hence the need for a fetched folder on the library's drive.
            std::filesystem::rename(copy, place, error);
            if (error)
                refuse("its copy could not be put in its place (" + error.message() + ")");
            else
                restore.restored.push_back(file.sourcePath);
        }
    }
    return restore;
}

std::vector<std::string> SourceRestore::logLines() const
{
    std::vector<std::string> lines;
    for (const std::string& path : restored)
        lines.push_back("Restored from the destination, the damaged file moved to the Trash: " + path);
    for (const NotRestored& file : notRestored)
        lines.push_back("Not restored, " + file.reason + ": " + file.path);
    return lines;
}

std::string SourceRestore::title() const
{
    const std::size_t asked = restored.size() + notRestored.size();
    if (restored.empty())
        return "Nothing restored from the destination";
    if (notRestored.empty())
        return "Restored " + std::to_string(asked) + (asked == 1 ? " file" : " files") + " from the destination";
    // Both lists have entries here, so at least two files were asked for and the plural always
    // fits: 2 restored and 1 refused give "Restored 2 of 3 files from the destination".
    return "Restored " + std::to_string(restored.size()) + " of " + std::to_string(asked)
        + " files from the destination";
}

std::string SourceRestore::detail() const
{
    std::string text;
    if (!restored.empty())
        text = restored.size() == 1 ? "The damaged file is in the Trash." : "The damaged files are in the Trash.";
    if (!notRestored.empty()) {
        std::vector<std::string> named;
        for (const NotRestored& file : notRestored)
            named.push_back(file.path + " (" + file.reason + ")");
        text += (text.empty() ? "" : " ") + std::string("Left as it was: ") + RunTexts::firstThreeNamed(named) + ".";
    }
    return text;
}

} // namespace vellora

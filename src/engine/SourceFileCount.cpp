/*
 * Walks the source folder and counts every entry that is neither a folder nor left out by the two
 * name tests, one for any depth and one for the top alone.
 */
#include "SourceFileCount.h"

#include "RsyncInvocation.h"

#include <fnmatch.h>

namespace vellora {

namespace {

bool isClutter(const std::string& name)
{
    return name == ".DS_Store" || name == ".Spotlight-V100" || name == ".Trashes" || name.starts_with("._");
}

bool isTopLevelIndex(const std::string& name)
{
    // FNM_PERIOD makes a leading dot match just a dot written in the pattern, not a wildcard.
    return name == RsyncInvocation::libraryIndexFileName
        || ::fnmatch(RsyncInvocation::temporaryIndexFilePattern, name.c_str(), FNM_PERIOD) == 0;
}

} // namespace

std::int64_t countMirroredSourceFiles(const std::filesystem::path& sourceFolder)
{
    namespace fs = std::filesystem;
    std::int64_t count = 0;
    std::error_code error;
    fs::recursive_directory_iterator entry(sourceFolder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const bool isFolder = entry->is_directory(error) && !entry->is_symlink(error);
        // Depth 0 is the source's own level; an index name deeper down is counted like any other
        // file.
        if (isClutter(name) || (entry.depth() == 0 && isTopLevelIndex(name))) {
            // Without this the walk would still enter the skipped folder and count its files.
            if (isFolder)
                entry.disable_recursion_pending();
            continue;
        }
        if (!isFolder)
            ++count;
    }
    return count;
}

} // namespace vellora

#include "ScrubSlice.h"

#include "RsyncInvocation.h"
#include "StoredNames.h"
#include "platform/text/NameHash.h"

namespace vellora {

bool ScrubSlice::holds(const std::string& relativePath) const
{
    if (sliceCount <= 0)
        return false;
    const auto hash = std::stoull(nameHash(relativePath).substr(0, 12), nullptr, 16);
    return static_cast<std::int64_t>(hash % static_cast<std::uint64_t>(sliceCount)) == index;
}

std::vector<std::string> ScrubSlice::filesIn(const std::filesystem::path& folder, FileSystemFamily destination) const
{
    namespace fs = std::filesystem;
    // On a drive that stores names under look-alikes the mirror copies the links of the view
    // (and the source's links that leave it) as what they point at, folders included.
    const bool followsLinks = StoredNames::mapsNames(destination);
    std::vector<std::string> files;
    std::error_code error;
    fs::recursive_directory_iterator entry(folder,
        fs::directory_options::skip_permission_denied
            | (followsLinks ? fs::directory_options::follow_directory_symlink : fs::directory_options::none),
        error);
    for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
        const bool isFolder = entry->is_directory(error) && (followsLinks || !entry->is_symlink(error));
        if (RsyncInvocation::isLeftOutOfTheMirror(entry->path().filename().string(), entry.depth() == 0, destination)) {
            if (isFolder)
                entry.disable_recursion_pending();
            continue;
        }
        if (isFolder)
            continue;
        const std::string relative = entry->path().lexically_relative(folder).string();
        if (holds(relative))
            files.push_back(relative);
    }
    return files;
}

} // namespace vellora

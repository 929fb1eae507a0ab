/*
 * Walks the source folder once, counting what the mirror carries, adding up bytes on request and
 * collecting names that rsync could not convert. Such a list can then be made into an exception
 * whose message is cut to a readable length.
 */
#include "SourceContents.h"

#include "RsyncInvocation.h"
#include "platform/text/Text.h"
#include "platform/text/UnicodeText.h"

namespace vellora {

namespace {

/// Enough to find each of them in a file manager; the rest are counted.
constexpr std::size_t kNamesShown = 20;

std::string namesMessage(const std::vector<std::string>& paths)
{
    std::string message = "These names in the source folder are not UTF-8, so rsync cannot copy them:";
    for (std::size_t index = 0; index < paths.size() && index < kNamesShown; ++index)
        message += (index == 0 ? " " : ", ") + decodedOutput(paths[index]);
    // With 25 paths the first 20 are named and " and 5 more" follows.
    if (paths.size() > kNamesShown)
        message += " and " + std::to_string(paths.size() - kNamesShown) + " more";
    return message + ". Rename them with UTF-8 names (the \uFFFD marks what is not), then check again.";
}

} // namespace

SourceContents SourceContents::of(const std::filesystem::path& sourceFolder, bool measuresBytes)
{
    namespace fs = std::filesystem;
    SourceContents contents;
    std::error_code error;
    fs::recursive_directory_iterator entry(sourceFolder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // A link to a folder is no folder here, so it is counted as one file.
        const bool isFolder = entry->is_directory(error) && !entry->is_symlink(error);
        if (RsyncInvocation::isLeftOutOfTheMirror(name, entry.depth() == 0)) {
            if (isFolder)
                entry.disable_recursion_pending();
            continue;
        }
        // Tested before folders are skipped, so their names count too. Just the entry's own name
        // is looked at: a well-named file below a badly named folder adds no second path.
        if (!UnicodeText::isValid(name))
            contents.namesNotUtf8.push_back(entry->path().lexically_relative(sourceFolder).string());
        if (isFolder)
            continue;
        ++contents.mirroredFileCount;
        // is_regular_file looks through links, hence the second test: a link adds to the count but
        // not to the bytes.
        if (measuresBytes && entry->is_regular_file(error) && !entry->is_symlink(error))
            contents.mirroredByteCount += static_cast<std::int64_t>(entry->file_size(error));
    }
    return contents;
}

SourceNamesNotUtf8::SourceNamesNotUtf8(const std::vector<std::string>& paths)
    : std::runtime_error(namesMessage(paths))
{
}

} // namespace vellora

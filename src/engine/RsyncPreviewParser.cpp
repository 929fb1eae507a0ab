#include "RsyncPreviewParser.h"

#include "RsyncInvocation.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <limits>

namespace vellora::RsyncPreviewParser {

namespace {

constexpr std::string_view kDeletingMarker = "*deleting";

/// Finder and volume clutter, or inside it: a drive's ".Spotlight-V100" holds an index of
/// many files, none of them music.
bool isClutter(std::string_view path)
{
    if (path.ends_with('/'))
        path.remove_suffix(1);
    while (!path.empty()) {
        const auto slash = path.find('/');
        if (RsyncInvocation::isSystemClutter(path.substr(0, slash)))
            return true;
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return false;
}

enum class DeletionKind { file, folder, systemCleanup };

/// The path of a "*deleting" line and what it deletes.
std::pair<std::string_view, DeletionKind> deletionOf(std::string_view line)
{
    std::string_view path = trimmedBlanks(line.substr(kDeletingMarker.size()));
    if (path.starts_with('|'))
        path.remove_prefix(1);
    if (isClutter(path))
        return {path, DeletionKind::systemCleanup};
    return {path, path.ends_with('/') ? DeletionKind::folder : DeletionKind::file};
}

void addDeletion(std::string_view line, SyncPreview& preview)
{
    const auto [path, kind] = deletionOf(line);
    switch (kind) {
    case DeletionKind::systemCleanup:
        preview.systemCleanup.emplace_back(path);
        break;
    case DeletionKind::folder:
        preview.deletedFolders.emplace_back(path);
        break;
    case DeletionKind::file:
        preview.deletedFiles.emplace_back(path);
        break;
    }
}

void addFile(std::string_view line, std::vector<std::string>& list)
{
    const auto separator = line.find('|');
    if (separator != std::string_view::npos)
        list.emplace_back(line.substr(separator + 1));
}

/// A symbolic link, device or special file made or changed at the destination: "cL", "cD", "cS".
bool isOtherItem(std::string_view line)
{
    return line.starts_with("cL") || line.starts_with("cD") || line.starts_with("cS");
}

// One counting rule: every item that is not a folder (files, links, devices, specials) counts
// as a file, here as in the source's listing (SourceContents), the mass-deletion judgement and
// the summary of a run.
void addLine(std::string_view line, SyncPreview& preview)
{
    constexpr std::string_view kNewFolder = "cd+++++++++|";
    constexpr std::string_view kCreated = "+++++++++|";
    const bool isFile = line.starts_with(">f") || line.starts_with("<f") || isOtherItem(line);
    if (isFile && line.substr(2).starts_with(kCreated))
        addFile(line, preview.newFiles);
    else if (isFile)
        addFile(line, preview.modifiedFiles);
    else if (line.starts_with(kNewFolder))
        preview.newFolders.emplace_back(line.substr(kNewFolder.size()));
    else if (line.starts_with(kDeletingMarker))
        addDeletion(line, preview);
    else if (line.starts_with('.') && line.find('|') != std::string_view::npos)
        ++preview.attributeUpdates;
}

} // namespace

SyncPreview parse(std::string_view output)
{
    SyncPreview preview;
    while (!output.empty()) {
        const auto end = output.find('\n');
        const auto line = output.substr(0, end);
        if (!line.empty())
            addLine(line, preview);
        if (end == std::string_view::npos)
            break;
        output.remove_prefix(end + 1);
    }
    return preview;
}

void countDeletion(std::string_view displayLine, SyncSummary& counts)
{
    if (!displayLine.starts_with(kDeletingMarker))
        return;
    switch (deletionOf(displayLine).second) {
    case DeletionKind::systemCleanup:
        ++counts.systemCleanup;
        break;
    case DeletionKind::folder:
        ++counts.deletedFolders;
        break;
    case DeletionKind::file:
        ++counts.deletedFiles;
        break;
    }
}

std::optional<std::int64_t> totalSize(std::string_view output)
{
    constexpr std::string_view kTotalSize = "total size is ";
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        std::string_view line = output.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(kTotalSize))
            continue;
        line.remove_prefix(kTotalSize.size());
        std::int64_t bytes = 0;
        bool sawDigit = false;
        // rsync groups the digits with commas.
        for (const char c : line) {
            if (c == ',')
                continue;
            if (c < '0' || c > '9')
                break;
            if (bytes > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
                return std::nullopt;
            bytes = bytes * 10 + (c - '0');
            sawDigit = true;
        }
        return sawDigit ? std::optional(bytes) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace vellora::RsyncPreviewParser

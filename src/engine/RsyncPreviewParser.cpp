/*
 * Turns rsync's itemized text into the lists of a preview, and tallies the deletions of a real
 * run. parse() and countDeletion() both leave the classifying to RsyncItem, so a preview and the
 * run after it sort the same deletion alike. totalSize() reads a plain closing line instead and
 * does its own number parsing. Nothing is kept between calls.
 */
#include "RsyncPreviewParser.h"

#include "RsyncItem.h"

#include <algorithm>
#include <limits>

namespace vellora::RsyncPreviewParser {

namespace {

void addItem(const RsyncItem& item, SyncPreview& preview)
{
    switch (item.kind()) {
    case RsyncItem::Kind::newFile:
        preview.newFiles.emplace_back(item.path);
        break;
    case RsyncItem::Kind::modifiedFile:
        preview.modifiedFiles.emplace_back(item.path);
        break;
    case RsyncItem::Kind::newFolder:
        preview.newFolders.emplace_back(item.path);
        break;
    case RsyncItem::Kind::deletion:
        // Clutter is tested before the trailing slash, so a removed ".Trashes/" lands in the
        // clean-up list and not among the deleted folders.
        switch (item.deleted()) {
        case RsyncItem::Deleted::systemCleanup:
            preview.systemCleanup.emplace_back(item.path);
            break;
        case RsyncItem::Deleted::folder:
            preview.deletedFolders.emplace_back(item.path);
            break;
        case RsyncItem::Deleted::file:
            preview.deletedFiles.emplace_back(item.path);
            break;
        }
        break;
    case RsyncItem::Kind::attributesOnly:
        ++preview.attributeUpdates;
        break;
    case RsyncItem::Kind::other:
        break;
    }
}

} // namespace

SyncPreview parse(std::string_view output)
{
    SyncPreview preview;
    while (!output.empty()) {
        const auto end = output.find('\n');
        const auto line = output.substr(0, end);
        if (const auto item = RsyncItem::read(line, RsyncItem::Format::preview))
            addItem(*item, preview);
        // A last line without a line feed has been read by now. Going on would loop forever: npos
        // + 1 wraps to 0 and removes nothing.
        if (end == std::string_view::npos)
            break;
        output.remove_prefix(end + 1);
    }
    return preview;
}

void countDeletion(const RsyncItem& item, SyncSummary& counts)
{
    // deleted() looks at the path alone, so without this test a new file would count as a deleted
    // one.
    if (item.kind() != RsyncItem::Kind::deletion)
        return;
    switch (item.deleted()) {
    case RsyncItem::Deleted::systemCleanup:
        ++counts.systemCleanup;
        break;
    case RsyncItem::Deleted::folder:
        ++counts.deletedFolders;
        break;
    case RsyncItem::Deleted::file:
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
            // Checked before the multiplication, with room for any next digit: up to
            // 922337203685477579 may still grow, and the result stays within 64 bits.
            if (bytes > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
                return std::nullopt;
            bytes = bytes * 10 + (c - '0');
            sawDigit = true;
        }
        // "35,371 ..." gives 35371, stopping at the blank; a line without digits gives none, not
        // 0.
        return sawDigit ? std::optional(bytes) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace vellora::RsyncPreviewParser

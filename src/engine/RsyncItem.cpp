#include "RsyncItem.h"

#include "RsyncInvocation.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <limits>

namespace vellora {

namespace {

constexpr std::string_view kDeleting = "*deleting";

std::optional<std::int64_t> byteCount(std::string_view digits)
{
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t bytes = 0;
    for (const char c : digits) {
        if (bytes > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            return std::nullopt;
        bytes = bytes * 10 + (c - '0');
    }
    return bytes;
}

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

/// A symbolic link, device or special file made or changed at the destination: "cL", "cD", "cS".
bool isOtherItem(std::string_view code)
{
    return code.starts_with("cL") || code.starts_with("cD") || code.starts_with("cS");
}

/// rsync's change code of eleven letters at most, blanks after it aside: the update (<, >, c, h,
/// ., or * for a message such as "deleting"), then the item's type and its attributes.
bool isChangeCode(std::string_view code)
{
    constexpr std::size_t kCodeLength = 11;
    code = code.substr(0, code.find_last_not_of(' ') + 1);
    return !code.empty() && code.size() <= kCodeLength
        && std::string_view("<>ch.*").find(code.front()) != std::string_view::npos;
}

} // namespace

std::optional<RsyncItem> RsyncItem::read(std::string_view line, Format format)
{
    const auto first = line.find('|');
    if (first == std::string_view::npos || !isChangeCode(line.substr(0, first)))
        return std::nullopt;
    RsyncItem item{.code = line.substr(0, first), .path = line.substr(first + 1), .displayLine = line};
    if (format == Format::completed) {
        const auto last = line.rfind('|');
        if (last == first || !(item.bytes = byteCount(line.substr(last + 1))))
            return std::nullopt;
        item.path = line.substr(first + 1, last - first - 1);
        item.displayLine = line.substr(0, last);
    }
    if (item.code.starts_with(kDeleting))
        item.code = kDeleting;
    if (item.path.empty() || item.code.empty())
        return std::nullopt;
    return item;
}

// One counting rule: every item that is not a folder (files, links, devices, specials) counts
// as a file, here as in the source's listing (SourceContents), the mass-deletion judgement and
// the summary of a run.
RsyncItem::Kind RsyncItem::kind() const
{
    constexpr std::string_view kCreated = "+++++++++";
    const bool isFile = code.starts_with(">f") || code.starts_with("<f") || isOtherItem(code);
    if (isFile)
        return code.substr(2).starts_with(kCreated) ? Kind::newFile : Kind::modifiedFile;
    if (code == "cd+++++++++")
        return Kind::newFolder;
    if (code == kDeleting)
        return Kind::deletion;
    if (code.starts_with('.'))
        return Kind::attributesOnly;
    return Kind::other;
}

RsyncItem::Deleted RsyncItem::deleted() const
{
    if (isClutter(path))
        return Deleted::systemCleanup;
    return path.ends_with('/') ? Deleted::folder : Deleted::file;
}

} // namespace vellora

/*
 * Parses the kernel's mount table and /etc/fstab into plain values and answers which mount holds a
 * path. Entries are unescaped while being read, so later comparisons work on real paths. Nothing
 * is cached: a caller reads the table once and passes the list on, which keeps its answers
 * consistent with each other. Files that cannot be read give empty lists.
 */
#include "MountTable.h"

#include "platform/files/FileContents.h"

#include <filesystem>
#include <sstream>

namespace vellora {

bool isPathAtOrBelow(std::string_view path, std::string_view folder)
{
    // The general test below would fail for "/": with "/srv" it would look for a slash at index 1
    // and find "s".
    if (folder == "/")
        return path.starts_with('/');
    // The size test comes first, so the index is used only when `path` is longer than `folder`.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

namespace MountTable {

namespace {

/// The table writes a blank, tab, line feed or backslash in a path as "\" and three octal digits.
std::string unescaped(const std::string& field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t index = 0; index < field.size(); ++index) {
        const auto isOctal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[index] == '\\' && isOctal(index + 1) && isOctal(index + 2) && isOctal(index + 3)) {
            // For "\040" this is 0 << 6 | 4 << 3 | 0 = 32, a blank.
            text.push_back(static_cast<char>(
                ((field[index + 1] - '0') << 6) | ((field[index + 2] - '0') << 3) | (field[index + 3] - '0')));
            // Skips the three digits; the loop's own step passes the backslash.
            index += 3;
        } else {
            text.push_back(field[index]);
        }
    }
    return text;
}

} // namespace

std::vector<MountEntry> read()
{
    std::vector<MountEntry> mounts;
    const auto contents = readFileContents("/proc/self/mountinfo");
    if (!contents)
        return mounts;
    std::istringstream lines(*contents);
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point options [optional fields] - type source options
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options, field;
        fields >> id >> parent >> device >> root >> mountPoint >> options;
        // The number of optional fields varies and may be zero, so only the lone "-" shows where
        // the type begins.
        while (fields >> field && field != "-") { }
        std::string type, source;
        fields >> type >> source;
        // A line without the "-" runs out of fields in the loop above, which leaves the type
        // empty, and is dropped here.
        if (mountPoint.empty() || type.empty())
            continue;
        mounts.push_back(MountEntry{
            .root = unescaped(root),
            .mountPoint = unescaped(mountPoint),
            .fileSystemType = type,
            .source = unescaped(source),
        });
    }
    return mounts;
}

std::optional<MountEntry> holding(const std::vector<MountEntry>& mounts, const std::string& resolvedPath)
{
    const MountEntry* found = nullptr;
    for (const MountEntry& mount : mounts) {
        // Every candidate contains the path, so the longer mount point is the deeper one. With
        // ">=", the later of two mounts on the same point wins.
        if (isPathAtOrBelow(resolvedPath, mount.mountPoint)
            && (!found || mount.mountPoint.size() >= found->mountPoint.size()))
            found = &mount;
    }
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<std::string> uuidOf(const MountEntry& mount)
{
    if (!mount.source.starts_with("/dev/"))
        return std::nullopt;
    std::error_code error;
    // Entries under by-uuid are links to device nodes, and the source may be a link too, so both
    // sides are resolved before they are compared.
    const auto device = std::filesystem::canonical(mount.source, error);
    if (error)
        return std::nullopt;
    for (std::filesystem::directory_iterator entry("/dev/disk/by-uuid", error), end; !error && entry != end;
         entry.increment(error)) {
        // A separate error code, because the loop stops on `error`: a link that cannot be resolved
        // should cost only its own entry.
        std::error_code ignored;
        if (std::filesystem::canonical(entry->path(), ignored) == device)
            return entry->path().filename().string();
    }
    return std::nullopt;
}

std::vector<std::string> fstabMountPoints()
{
    std::vector<std::string> points;
    const auto contents = readFileContents("/etc/fstab");
    if (!contents)
        return points;
    std::istringstream lines(*contents);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string source, mountPoint;
        // Blank lines and lines with a single field fail the extraction.
        if (!(fields >> source >> mountPoint) || source.starts_with('#'))
            continue;
        mountPoint = std::filesystem::path(unescaped(mountPoint)).lexically_normal().string();
        // lexically_normal keeps a closing slash, so "/mnt/usb/" is cut to "/mnt/usb", the form
        // the mount table uses.
        while (mountPoint.size() > 1 && mountPoint.ends_with('/'))
            mountPoint.pop_back();
        // Also drops entries without a folder, such as swap with "none" as its mount point.
        if (mountPoint.starts_with('/') && mountPoint != "/")
            points.push_back(mountPoint);
    }
    return points;
}

} // namespace MountTable

} // namespace vellora

#include "RsyncFailureText.h"

#include "RsyncItem.h"
#include "RsyncTransferProgress.h"

#include <algorithm>
#include <filesystem>

namespace vellora::RsyncFailureText {

namespace {

/// The first quoted path of a complaint: rsync quotes the file it was working on.
std::optional<std::string> quotedPath(std::string_view line)
{
    const auto open = line.find('"');
    const auto close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(open + 1, close - open - 1));
}

/// The folder a file was to be written in: what is read-only or full is the place, not the
/// temporary name rsync gave the file.
std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? path : parent.string();
}

std::optional<std::string> plainWordsForLine(std::string_view line)
{
    const auto path = quotedPath(line);
    if (!path)
        return std::nullopt;
    if (line.ends_with("Read-only file system (30)"))
        return "The destination is read-only: " + folderOf(*path)
            + ". The drive may be locked or mounted read-only; make it writable or choose another destination.";
    if (line.ends_with("No space left on device (28)"))
        return "No space left on the destination: " + folderOf(*path)
            + ". Free some space there or choose another destination.";
    if (line.ends_with("Permission denied (13)"))
        return "Permission denied: " + *path + ".";
    if (line.ends_with("Input/output error (5)"))
        return std::string("Input/output error ")
            + (line.find("[receiver]") != std::string_view::npos ? "writing " : "reading ") + *path
            + ": the drive may be failing.";
    return std::nullopt;
}

/// Calls `take` with each line of `output`, one a carriage return or line feed ends.
template <typename Take> void eachLine(std::string_view output, Take take)
{
    while (!output.empty()) {
        const auto end = std::min(output.find_first_of("\r\n"), output.size());
        if (end > 0)
            take(output.substr(0, end));
        output.remove_prefix(std::min(end + 1, output.size()));
    }
}

/// The message a line holds: the line itself, or what follows the progress figures that it
/// landed after.
std::string_view messageOf(std::string_view line)
{
    return RsyncTransferProgress::messageAfterFigures(line).value_or(line);
}

/// rsync's own accounts of a run, which say nothing of why it failed.
bool isAccount(std::string_view line)
{
    return line.starts_with("sending incremental file list") || line.starts_with("receiving incremental file list")
        || line.starts_with("sent ") || line.starts_with("total size is ") || line.starts_with("created directory ");
}

} // namespace

std::optional<std::string> plainWords(std::string_view output)
{
    std::optional<std::string> plain;
    eachLine(output, [&plain](std::string_view line) {
        if (const std::string_view message = messageOf(line); !plain && message.starts_with("rsync: "))
            plain = plainWordsForLine(message);
    });
    return plain;
}

std::string complaints(std::string_view output)
{
    std::string said;
    eachLine(output, [&said](std::string_view line) {
        const std::string_view message = messageOf(line);
        if (RsyncTransferProgress::transferredBytes(message) || isAccount(message)
            || RsyncItem::read(message, RsyncItem::Format::preview))
            return;
        said += (said.empty() ? "" : "\n") + std::string(message);
    });
    return said;
}

} // namespace vellora::RsyncFailureText

#include "RsyncFailureText.h"

#include <filesystem>
#include <sstream>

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

} // namespace

std::optional<std::string> plainWords(std::string_view output)
{
    std::istringstream lines{std::string(output)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("rsync: "))
            if (auto plain = plainWordsForLine(line))
                return plain;
    }
    return std::nullopt;
}

} // namespace vellora::RsyncFailureText

#include "FreeSpace.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vellora::FreeSpace {

std::optional<std::int64_t> ofLocalFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (error || space.available > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(space.available);
}

namespace {

bool isCount(std::string_view field)
{
    return !field.empty() && field.find_first_not_of("0123456789") == std::string_view::npos;
}

/// "22%", or "-" for a file system of no size.
bool isCapacity(std::string_view field)
{
    return field == "-" || (field.size() > 1 && field.ends_with('%') && isCount(field.substr(0, field.size() - 1)));
}

} // namespace

std::optional<std::int64_t> fromDfOutput(std::string_view output)
{
    std::istringstream lines{std::string(output)};
    std::string header;
    std::string line;
    if (!std::getline(lines, header) || !header.starts_with("Filesystem") || !std::getline(lines, line))
        return std::nullopt;
    // The file system's name and its mount point may both hold blanks (a share named
    // "//nas/My Music"): the figures are the three counts just before the capacity, which the
    // absolute mount point follows.
    std::istringstream words(line);
    std::vector<std::string> fields{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    for (std::size_t capacity = 4; capacity + 1 < fields.size(); ++capacity) {
        if (!fields[capacity + 1].starts_with('/') || !isCapacity(fields[capacity]) || !isCount(fields[capacity - 1])
            || !isCount(fields[capacity - 2]) || !isCount(fields[capacity - 3]))
            continue;
        const std::string& available = fields[capacity - 1];
        std::int64_t kilobytes = 0;
        const auto [end, error] = std::from_chars(available.data(), available.data() + available.size(), kilobytes);
        if (error != std::errc{} || kilobytes > std::numeric_limits<std::int64_t>::max() / 1024)
            return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;
}

} // namespace vellora::FreeSpace

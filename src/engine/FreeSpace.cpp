#include "FreeSpace.h"

#include <charconv>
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

std::optional<std::int64_t> fromDfOutput(std::string_view output)
{
    std::istringstream lines{std::string(output)};
    std::string header;
    std::string line;
    if (!std::getline(lines, header) || !header.starts_with("Filesystem") || !std::getline(lines, line))
        return std::nullopt;
    std::istringstream fields(line);
    std::vector<std::string> field(4);
    for (std::string& each : field)
        if (!(fields >> each))
            return std::nullopt;
    std::int64_t kilobytes = 0;
    const std::string& available = field[3];
    const auto [end, error] = std::from_chars(available.data(), available.data() + available.size(), kilobytes);
    if (error != std::errc{} || end != available.data() + available.size() || kilobytes < 0
        || kilobytes > std::numeric_limits<std::int64_t>::max() / 1024)
        return std::nullopt;
    return kilobytes * 1024;
}

} // namespace vellora::FreeSpace

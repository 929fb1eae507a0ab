#include "GroupReads.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vellora {

namespace {

/// The process group of the process `pid`, from its stat line; -1 when it is gone.
pid_t groupOf(const std::filesystem::path& process)
{
    std::ifstream stat(process / "stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold anything; the fields after it are plain.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string state;
    long parent = 0;
    long group = -1;
    fields >> state >> parent >> group;
    return fields ? static_cast<pid_t>(group) : -1;
}

std::int64_t bytesReadBy(const std::filesystem::path& process)
{
    std::ifstream io(process / "io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar: ")) {
            std::int64_t bytes = 0;
            std::from_chars(line.data() + 7, line.data() + line.size(), bytes);
            return bytes;
        }
    return 0;
}

} // namespace

std::int64_t bytesReadByGroup(pid_t group)
{
    std::int64_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (groupOf(entry.path()) == group)
            bytes += bytesReadBy(entry.path());
    }
    return bytes;
}

} // namespace vellora

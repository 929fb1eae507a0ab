#include "KeptVersions.h"

#include "RsyncInvocation.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace vellora::KeptVersions {

namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

/// rsync writes a byte it cannot print as "\#ooo".
std::string unescaped(std::string_view name)
{
    std::string text;
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name.substr(at, 2) == "\\#" && at + 5 <= name.size()) {
            int value = 0;
            const auto octal = name.substr(at + 2, 3);
            if (std::from_chars(octal.data(), octal.data() + 3, value, 8).ptr == octal.data() + 3) {
                text += static_cast<char>(value);
                at += 4;
                continue;
            }
        }
        text += name[at];
    }
    return text;
}

} // namespace

std::string runName(std::time_t time)
{
    std::tm local{};
    ::localtime_r(&time, &local);
    char name[32];
    std::strftime(name, sizeof name, "%Y-%m-%d %H%M%S", &local);
    return name;
}

std::optional<std::time_t> runTime(std::string_view name)
{
    std::tm local{};
    const std::string text(name);
    const char* end = ::strptime(text.c_str(), "%Y-%m-%d %H%M%S", &local);
    if (end == nullptr || *end != '\0' || text.size() != 17)
        return std::nullopt;
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    return time == -1 ? std::nullopt : std::optional(time);
}

std::vector<Run> fromListing(std::string_view listing)
{
    std::map<std::string, Run> runs;
    std::istringstream lines{std::string(listing)};
    for (std::string line; std::getline(lines, line);) {
        // "-rw-r--r--          5 2026/12/16 11:34:43 2026-12-16 103000/Artist/01.flac"
        std::istringstream fields(line);
        std::string permissions;
        std::string size;
        std::string date;
        std::string time;
        if (!(fields >> permissions >> size >> date >> time) || permissions.empty() || permissions[0] != '-')
            continue;
        const auto nameAt = line.find(time, line.find(date) + date.size()) + time.size() + 1;
        if (nameAt > line.size())
            continue;
        const std::string path = unescaped(std::string_view(line).substr(nameAt));
        const auto slash = path.find('/');
        if (slash == std::string::npos || !runTime(path.substr(0, slash)))
            continue;
        std::int64_t bytes = 0;
        std::from_chars(size.data(), size.data() + size.size(), bytes);
        Run& run = runs[path.substr(0, slash)];
        run.name = path.substr(0, slash);
        if (path.substr(slash + 1) == RsyncInvocation::storedNamesFileName) {
            run.hasStoredNames = true;
            continue;
        }
        ++run.fileCount;
        run.bytes += bytes;
        run.files.push_back(path.substr(slash + 1));
    }
    std::vector<Run> ordered;
    for (auto& [name, run] : runs)
        ordered.push_back(std::move(run));
    return ordered;
}

std::int64_t retentionDays(std::int64_t days)
{
    return days == 0 ? defaultDays : std::max(days, fewestDays);
}

std::vector<std::string> runsToRemove(std::vector<std::string> runs, std::time_t now, std::int64_t days)
{
    std::erase_if(runs, [](const std::string& name) { return !runTime(name); });
    std::ranges::sort(runs);
    if (runs.size() < fewestRuns)
        return {};
    runs.resize(runs.size() - (fewestRuns - 1));
    const std::time_t oldestKept = now - retentionDays(days) * kSecondsPerDay;
    std::erase_if(runs, [&](const std::string& name) { return *runTime(name) > oldestKept; });
    return runs;
}

} // namespace vellora::KeptVersions

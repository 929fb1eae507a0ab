#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What a synchronization deletes or replaces at the destination is kept there for a time, in a
/// folder per run: ".vellora-versions/2026-12-16 103000/Artist/Album/01.flac". The mirror never
/// copies into, deletes, counts or lists that folder.
namespace vellora::KeptVersions {

inline constexpr const char* folderName = ".vellora-versions";
/// How long a run's files are kept when the destination says nothing else.
inline constexpr std::int64_t defaultDays = 90;
/// Nothing younger is ever removed, whatever the setting or the space.
inline constexpr std::int64_t fewestDays = 30;
/// The newest runs kept whatever their age, the new one included.
inline constexpr std::size_t fewestRuns = 5;

/// The folder of the run that started at `time`, in local time; only digits, "-" and a blank,
/// which every drive stores.
std::string runName(std::time_t time);

/// When the run of the folder `name` started; none for a name of another form.
std::optional<std::time_t> runTime(std::string_view name);

/// One run's kept files.
struct Run {
    std::string name;
    std::int64_t fileCount = 0;
    std::int64_t bytes = 0;
    /// Below the run's folder, as in the library.
    std::vector<std::string> files;
    /// Whether the run's folder names what it kept under look-alikes (StoredNameTable).
    bool hasStoredNames = false;
    friend bool operator==(const Run&, const Run&) = default;
};

/// The runs of an "rsync --list-only -r" listing of the versions folder, oldest first; entries
/// outside a run's folder and the runs' names files are passed over.
std::vector<Run> fromListing(std::string_view listing);

/// How many days runs are kept for under the setting `days`: never fewer than fewestDays, and
/// the default for 0 (none kept from now on), so what was kept still goes in time.
std::int64_t retentionDays(std::int64_t days);

/// The runs to remove before a new one starts, oldest first: those older than retentionDays
/// of `days`, except the newest fewestRuns - 1.
std::vector<std::string> runsToRemove(std::vector<std::string> runs, std::time_t now, std::int64_t days);

} // namespace vellora::KeptVersions

#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// What a synchronization deletes or replaces at the destination is kept there for a time, in a
/// folder per run: ".vellora-versions/2026-12-16 103000/Artist/Album/01.flac". The mirror never
/// copies into, deletes, counts or lists that folder.
namespace vellora::KeptVersions {

inline constexpr const char* folderName = ".vellora-versions";
/// Each run's record of when it was made and its place among the runs, in its folder.
inline constexpr const char* recordFileName = ".vellora-run.json";
/// How long a run's files are kept when the destination says nothing else.
inline constexpr std::int64_t defaultDays = 90;
/// Nothing younger is ever removed, whatever the setting or the space.
inline constexpr std::int64_t fewestDays = 30;
/// The longest setting: a hundred years, which every clock can still add to today.
inline constexpr std::int64_t mostDays = 36500;
/// The newest runs kept whatever their age, the new one included.
inline constexpr std::size_t fewestRuns = 5;

/// The folder of the run that started at `time`, in local time; only digits, "-" and a blank,
/// which every drive stores and no rsync pattern reads as a wildcard. A name already `taken`
/// gets the first free suffix "-2", "-3" and so on, so no run ever writes into another's folder.
std::string runName(std::time_t time, const std::set<std::string>& taken = {});

/// When the run of the folder `name` started; none for a name of another form.
std::optional<std::time_t> runTime(std::string_view name);

/// When a run was made, by the clock then, and how many runs came before it, as its record
/// says: the order holds when the clock jumped between runs.
struct Record {
    std::int64_t sequence = 0;
    std::time_t made = 0;
    /// Whether the run wrote a names file, so one that is missing was lost.
    bool keptStoredNames = false;
    friend bool operator==(const Record&, const Record&) = default;
};
std::string recordContents(const Record& record);
/// None for contents of another form.
std::optional<Record> recordFrom(std::string_view contents);

/// One run's kept files.
struct Run {
    std::string name;
    std::int64_t fileCount = 0;
    std::int64_t bytes = 0;
    /// Below the run's folder, as in the library.
    std::vector<std::string> files;
    /// Whether the run's folder names what it kept under look-alikes (StoredNameTable).
    bool hasStoredNames = false;
    bool hasRecord = false;
    std::optional<Record> record;
    /// The names list was not one the program could have written: names are read back from
    /// their look-alikes instead.
    bool storedNamesIgnored = false;
    friend bool operator==(const Run&, const Run&) = default;
};

/// An "rsync --list-only -r" listing of the versions folder itself (not of its contents).
struct Listing {
    /// Whether the versions folder is a link rather than a real folder.
    bool isLink = false;
    /// The real runs' folders, oldest first; links, other entries and the files a run keeps
    /// about itself are passed over.
    std::vector<Run> runs;
    /// Every name at the top of the versions folder, whatever it is.
    std::set<std::string> takenNames;
};
Listing fromListing(std::string_view listing);

/// How many days runs are kept for under the setting `days`: never fewer than fewestDays nor
/// more than mostDays, and the default for 0 (none kept from now on), so what was kept still
/// goes in time.
std::int64_t retentionDays(std::int64_t days);

/// What pruning decides before a new run starts.
struct Pruning {
    /// Oldest first.
    std::vector<std::string> removed;
    /// Runs kept although old by their names, because their dates cannot be trusted: a line each.
    std::vector<std::string> notes;
};

/// The runs to remove before a new one starts: those older than retentionDays of `days` by the
/// clock `now` and by the newest run alike, except the last fewestRuns - 1 in order. Order and
/// age come from each run's record where it has one, from its name where not; a run made after
/// a later-dated one is as old as that one, and a run dated in the future is kept.
Pruning pruning(const std::vector<Run>& runs, std::time_t now, std::int64_t days);

/// The place of the next run after `runs`.
std::int64_t nextSequence(const std::vector<Run>& runs);

} // namespace vellora::KeptVersions

/*
 * Names, records, lists and prunes the folders in which runs keep deleted or replaced files. A
 * listing from rsync becomes a set of runs; once their records have been read with recordFrom and
 * attached, pruning picks the runs to remove and nextSequence numbers the new one. A record's
 * sequence and time take precedence over what the folder's name says, since the name holds local
 * time from a clock that may have been wrong. Nothing here touches the disk: the functions work on
 * text and values alone.
 */
#include "KeptVersions.h"

#include "RsyncInvocation.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vellora::KeptVersions {

namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr std::size_t kTimeNameLength = 17;

/// rsync writes a byte it cannot print as "\#ooo".
std::string unescaped(std::string_view name)
{
    std::string text;
    for (std::size_t at = 0; at < name.size(); ++at) {
        // Needs the mark and three octal digits: "\#303" becomes the byte 195. Anything else is
        // copied as it stands.
        if (name.substr(at, 2) == "\\#" && at + 5 <= name.size()) {
            int value = 0;
            const auto octal = name.substr(at + 2, 3);
            if (std::from_chars(octal.data(), octal.data() + 3, value, 8).ptr == octal.data() + 3) {
                text += static_cast<char>(value);
                // With the loop's own step this passes the five characters of the escape.
                at += 4;
                continue;
            }
        }
        text += name[at];
    }
    return text;
}

/// A run's suffix: "-2" and up, without leading zeros.
bool isSuffix(std::string_view text)
{
    // Accepts "-2" to "-99999", the form runName gives to a name already taken.
    if (text.size() < 2 || text.size() > 6 || text[0] != '-' || text[1] == '0' || text == "-1")
        return false;
    return std::ranges::all_of(text.substr(1), [](char character) { return character >= '0' && character <= '9'; });
}

std::string utcText(std::time_t time)
{
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<std::time_t> fromUtcText(const std::string& text)
{
    std::tm utc{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Text left over after the "Z" makes the whole time invalid.
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    return ::timegm(&utc);
}

} // namespace

std::string runName(std::time_t time, const std::set<std::string>& taken)
{
    std::tm local{};
    ::localtime_r(&time, &local);
    char name[32];
    // Gives 17 characters, the kTimeNameLength that runTime expects before a suffix.
    std::strftime(name, sizeof name, "%Y-%m-%d %H%M%S", &local);
    std::string free = name;
    // Local time can repeat when clocks are set back, and two runs can start within one second.
    // With "2026-12-16 103000" taken, the next name is "2026-12-16 103000-2".
    for (int suffix = 2; taken.contains(free); ++suffix)
        free = name + ("-" + std::to_string(suffix));
    return free;
}

std::optional<std::time_t> runTime(std::string_view name)
{
    if (name.size() < kTimeNameLength || (name.size() > kTimeNameLength && !isSuffix(name.substr(kTimeNameLength))))
        return std::nullopt;
    std::tm local{};
    const std::string text(name.substr(0, kTimeNameLength));
    const char* end = ::strptime(text.c_str(), "%Y-%m-%d %H%M%S", &local);
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    // Lets mktime work out whether daylight saving time applied on that date; the name does not
    // say.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    return time == -1 ? std::nullopt : std::optional(time);
}

std::string recordContents(const Record& record)
{
    return nlohmann::ordered_json{{"version", 1}, {"sequence", record.sequence}, {"made", utcText(record.made)},
               {"storedNames", record.keptStoredNames}}
               .dump(2)
        + "\n";
}

std::optional<Record> recordFrom(std::string_view contents)
{
    // Malformed text gives a discarded value instead of an exception, which the is_object test
    // then turns away.
    const auto file = nlohmann::json::parse(contents, nullptr, false);
    if (!file.is_object() || !file.contains("sequence") || !file["sequence"].is_number_unsigned()
        || !file.contains("made") || !file["made"].is_string())
        return std::nullopt;
    const auto made = fromUtcText(file["made"].get<std::string>());
    const auto sequence = file["sequence"].get<std::uint64_t>();
    // The bound of 2^40 leaves nextSequence room to add one without overflow.
    if (!made || sequence > std::uint64_t{1} << 40)
        return std::nullopt;
    // Optional: a record without this entry, or with one that is not a boolean, is still valid and
    // counts as false.
    const bool keptStoredNames
        = file.contains("storedNames") && file["storedNames"].is_boolean() && file["storedNames"].get<bool>();
    return Record{static_cast<std::int64_t>(sequence), *made, keptStoredNames};
}

Listing fromListing(std::string_view listing)
{
    Listing result;
    std::map<std::string, Run> runs;
    const std::string top = std::string(folderName) + "/";
    std::istringstream lines{std::string(listing)};
    for (std::string line; std::getline(lines, line);) {
        // "-rw-r--r--          5 2026/12/16 11:34:43 .vellora-versions/2026-12-16 103000/Artist/01.flac"
        std::istringstream fields(line);
        std::string permissions;
        std::string size;
        std::string date;
        std::string time;
        if (!(fields >> permissions >> size >> date >> time) || permissions.empty())
            continue;
        // The name is cut out by position, one blank after the time, because reading it as a field
        // would split it at its own blanks.
        const auto nameAt = line.find(time, line.find(date) + date.size()) + time.size() + 1;
        if (nameAt > line.size())
            continue;
        const std::string path = unescaped(std::string_view(line).substr(nameAt));
        const char type = permissions[0];
        if (path == folderName) {
            result.isLink = type == 'l';
            continue;
        }
        if (!path.starts_with(top))
            continue;
        const std::string inside = path.substr(top.size());
        const auto slash = inside.find('/');
        const std::string runName = inside.substr(0, slash);
        if (slash == std::string::npos) {
            // Links and stray files take up a name too, so runName must avoid them although they
            // are no runs.
            result.takenNames.insert(runName);
            if (type == 'd' && runTime(runName))
                runs[runName].name = runName;
            continue;
        }
        // Files count only once their run's folder has been listed, so the listing must name a
        // folder before its contents. Subfolders and links are passed over.
        const auto run = runs.find(runName);
        if (run == runs.end() || type != '-')
            continue;
        const std::string file = inside.substr(slash + 1);
        if (file == RsyncInvocation::storedNamesFileName) {
            run->second.hasStoredNames = true;
            continue;
        }
        if (file == recordFileName) {
            // Only the record's presence is known from a listing; its contents in Run::record stay
            // unset here.
            run->second.hasRecord = true;
            continue;
        }
        std::int64_t bytes = 0;
        std::from_chars(size.data(), size.data() + size.size(), bytes);
        ++run->second.fileCount;
        run->second.bytes += bytes;
        run->second.files.push_back(file);
    }
    // The map is ordered by name, and names start with the year, so earlier times come first.
    for (auto& [name, run] : runs)
        result.runs.push_back(std::move(run));
    return result;
}

std::int64_t retentionDays(std::int64_t days)
{
    // A setting of 7 gives 30 days, 0 gives 90 and 50000 gives 36500.
    return days == 0 ? defaultDays : std::clamp(days, fewestDays, mostDays);
}

std::int64_t nextSequence(const std::vector<Run>& runs)
{
    // Runs without a record do not count, so the first recorded run gets 1.
    std::int64_t last = 0;
    for (const Run& run : runs)
        if (run.record)
            last = std::max(last, run.record->sequence);
    return last + 1;
}

// Works in three steps: put the runs in order, give each an age that never goes back along that
// order, then remove old ones from the front. A run with neither a record nor a readable name is
// left out and so never removed.
Pruning pruning(const std::vector<Run>& runs, std::time_t now, std::int64_t days)
{
    struct Dated {
        std::string name;
        std::optional<std::int64_t> sequence;
        std::time_t time = 0;
    };
    std::vector<Dated> ordered;
    for (const Run& run : runs) {
        if (run.record)
            ordered.push_back({run.name, run.record->sequence, run.record->made});
        else if (const auto time = runTime(run.name))
            ordered.push_back({run.name, std::nullopt, *time});
    }
    // Runs from before records were kept come first, in the order of their names.
    std::ranges::stable_sort(ordered, [](const Dated& left, const Dated& right) {
        // Two runs that both lack a sequence compare equal on it and fall through to their names.
        if (left.sequence.has_value() != right.sequence.has_value())
            return !left.sequence.has_value();
        return left.sequence != right.sequence ? left.sequence < right.sequence : left.name < right.name;
    });

    // A date up to a day ahead is still accepted as it stands.
    const std::time_t future = now + kSecondsPerDay;
    const std::int64_t keptSeconds = retentionDays(days) * kSecondsPerDay;
    std::vector<std::optional<std::time_t>> age(ordered.size());
    std::optional<std::time_t> latest;
    Pruning result;
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        const Dated& run = ordered[index];
        if (run.time > future) {
            result.notes.push_back("Kept the files of the synchronization of " + run.name
                + ": its date lies in the future, so the computer's clock was wrong then or is now");
            // Its age stays empty, which rules out removal, and its date does not raise the latest
            // one for the runs after it.
            continue;
        }
        // Noted only when the run's own date would make it too old and the later date before it
        // does not.
        if (latest && run.time < *latest && now - run.time > keptSeconds && now - *latest <= keptSeconds)
            result.notes.push_back("Kept the files of the synchronization of " + run.name
                + ": its date lies before that of an earlier synchronization, so the computer's clock was wrong then");
        // A run dated 1 March that follows one dated 10 March counts as made on 10 March.
        latest = std::max(latest.value_or(run.time), run.time);
        age[index] = latest;
    }
    const std::time_t newest = latest.value_or(now);
    // Seven runs leave three open to removal: the last four stay and make five with the new one.
    // Four or fewer leave none.
    const std::size_t removable = ordered.size() < fewestRuns ? 0 : ordered.size() - (fewestRuns - 1);
    for (std::size_t index = 0; index < removable; ++index)
        if (age[index] && now - *age[index] > keptSeconds && newest - *age[index] > keptSeconds)
            result.removed.push_back(ordered[index].name);
    return result;
}

} // namespace vellora::KeptVersions

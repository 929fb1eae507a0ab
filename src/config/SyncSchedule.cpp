/*
 * Turns a schedule into systemd user units and reads it back from them. filesFor composes the
 * texts without touching the disk, install makes the folder match them, and read recovers the
 * schedule by searching those texts. No other record is kept here, so the wording written and the
 * wording searched for must change together. Asking systemd to reload or enable the units is not
 * done here.
 */
#include "SyncSchedule.h"

#include "platform/desktop/UserDirectories.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContents.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vellora {

namespace {

namespace fs = std::filesystem;

// One row ties an interval to its word on the command line, its length and its phrase in
// sentences. The word is also what read() looks for in an installed unit, so after a rename units
// written earlier would no longer match.
struct IntervalWords {
    SyncSchedule::Interval interval;
    const char* name;
    std::int64_t seconds;
    const char* period;
};

constexpr std::array kIntervals{IntervalWords{SyncSchedule::Interval::hourly, "hourly", 3600, "an hour"},
    IntervalWords{SyncSchedule::Interval::daily, "daily", 86400, "a day"},
    IntervalWords{SyncSchedule::Interval::weekly, "weekly", 7 * 86400, "a week"}};

const IntervalWords& wordsOf(SyncSchedule::Interval interval)
{
    // The result is dereferenced without a test, so each Interval value needs its row in the
    // table.
    return *std::ranges::find(kIntervals, interval, &IntervalWords::interval);
}

/// The text as one double-quoted word of a unit file: systemd reads C escapes inside the
/// quotes and "%" as a specifier.
std::string quotedForUnit(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // The cast matters where char is signed: bytes of UTF-8 letters would be negative and pass
        // for control characters. A newline let through would end the line and start another
        // directive.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            throw std::invalid_argument("systemd cannot be given a path with a control character: " + text);
        // For example, a"b%c becomes "a\"b%%c" with its outer quotes.
        if (c == '\\' || c == '"')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

/// The program as the command of a unit: systemd refuses an executable path with quotes or
/// backslashes, and reads "$" there as itself.
std::string executableForUnit(const fs::path& program)
{
    const std::string path = program.string();
    // Tested before quoting, because quotedForUnit would escape these characters, which works for
    // arguments but not for the executable.
    if (path.find_first_of("'\"\\") != std::string::npos)
        throw std::invalid_argument("systemd does not run a program whose path holds a quote or a backslash: " + path
            + ". Install Vellora Sync elsewhere to schedule it.");
    return quotedForUnit(path);
}

std::string serviceUnit(const std::string& description, const std::string& type, const std::string& command,
    const fs::path& configurationHome, const std::string& install)
{
    // The first line is the mark by which read() recognizes its own units. The command goes in as
    // it stands, so its parts must already be quoted. The install text follows directly inside
    // [Service], which lets a caller begin it with more service settings before opening [Install].
    return "# Written by vellora-sync-cli schedule; change it with that command.\n"
           "[Unit]\n"
           "Description=Vellora Sync: "
        + description
        + "\n"
          "Documentation=man:vellora-sync-cli(1)\n"
          "\n"
          "[Service]\n"
          "Type="
        + type + "\nEnvironment=" + quotedForUnit("XDG_CONFIG_HOME=" + configurationHome.string())
        + "\nExecStart=" + command
        + "\n"
          "# Out of the way of whatever else the computer does.\n"
          "Nice=10\n"
          "IOSchedulingClass=idle\n"
        + install;
}

std::string timerUnit(const char* calendar)
{
    // The calendar word serves both the description and OnCalendar, so it must be one systemd
    // knows, such as daily or weekly. No Unit= is given, so systemd starts the service with the
    // timer's own base name, and the two file names have to agree.
    return std::string("# Written by vellora-sync-cli schedule; change it with that command.\n"
                       "[Unit]\n"
                       "Description=Vellora Sync: synchronize the music library ")
        + calendar
        + "\n"
          "\n"
          "[Timer]\n"
          "OnCalendar="
        + calendar
        + "\n"
          "# A run missed while the computer was off happens at the next start.\n"
          "Persistent=true\n"
          "RandomizedDelaySec=10min\n"
          "\n"
          "[Install]\n"
          "WantedBy=timers.target\n";
}

void removeUnit(const fs::path& file)
{
    // The error code overload keeps this from throwing; a unit that is not there is the ordinary
    // case.
    std::error_code ignored;
    fs::remove(file, ignored);
}

} // namespace

std::optional<SyncSchedule::Kind> SyncSchedule::kindNamed(const std::string& word)
{
    if (word == "off")
        return Kind::off;
    if (word == "daily")
        return Kind::daily;
    if (word == "weekly")
        return Kind::weekly;
    if (word == "on-connect")
        return Kind::onConnect;
    // Matching is exact, so "Daily" gives none, which is distinct from Kind::off.
    return std::nullopt;
}

std::optional<SyncSchedule::Interval> SyncSchedule::intervalNamed(const std::string& word)
{
    for (const IntervalWords& each : kIntervals)
        if (word == each.name)
            return each.interval;
    return std::nullopt;
}

const char* SyncSchedule::nameOf(Interval interval)
{
    return wordsOf(interval).name;
}

std::int64_t SyncSchedule::secondsOf(Interval interval)
{
    return wordsOf(interval).seconds;
}

const char* SyncSchedule::periodOf(Interval interval)
{
    return wordsOf(interval).period;
}

std::optional<std::string> SyncSchedule::description() const
{
    switch (kind) {
    case Kind::off:
        return std::nullopt;
    case Kind::daily:
        return "Runs daily";
    case Kind::weekly:
        return "Runs weekly";
    // Leaves the switch for the sentence that needs the interval, such as "at most once a day".
    case Kind::onConnect:
        break;
    }
    return std::string("Runs when the destination's drive is connected, at most once ") + periodOf(interval);
}

SyncScheduleUnits::SyncScheduleUnits(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

SyncScheduleUnits SyncScheduleUnits::standard()
{
    return SyncScheduleUnits(configurationHome() / "systemd/user");
}

SyncSchedule SyncScheduleUnits::read() const
{
    constexpr std::size_t kUnitLimit = 64 * 1024;
    // Without the mark, a unit of the same name written by hand is not taken for a schedule.
    const auto marked = [](const std::optional<std::string>& text) {
        return text && text->starts_with("# Written by vellora-sync-cli schedule");
    };
    // The watch unit is looked at first, so it wins if a timer is present as well.
    if (const auto watch = readFileContents(m_folder / kWatch, kUnitLimit); marked(watch)) {
        // The newline after the name makes it match as the last whole word of the command, which
        // is where filesFor puts it.
        for (const IntervalWords& each : kIntervals)
            if (watch->find(std::string(" watch --at-most ") + each.name + "\n") != std::string::npos)
                return {SyncSchedule::Kind::onConnect, each.interval};
        return {SyncSchedule::Kind::onConnect, SyncSchedule::Interval::daily};
    }
    const auto timer = readFileContents(m_folder / kTimer, kUnitLimit);
    if (!marked(timer))
        return {};
    // The newlines on both sides demand the complete line. Another calendar in a marked timer
    // reads as daily.
    if (timer->find("\nOnCalendar=weekly\n") != std::string::npos)
        return {SyncSchedule::Kind::weekly};
    return {SyncSchedule::Kind::daily};
}

std::optional<std::filesystem::path> SyncScheduleUnits::scheduledProgram() const
{
    constexpr std::size_t kUnitLimit = 64 * 1024;
    constexpr std::string_view kCommand = "\nExecStart=\"";
    // The watch unit comes first, as in read(), but the mark is not required here.
    for (const char* unit : {kWatch, kService}) {
        const auto text = readFileContents(m_folder / unit, kUnitLimit);
        // An unreadable unit and one without a quoted command both end up as npos and are passed
        // over.
        const auto start = text ? text->find(kCommand) : std::string::npos;
        if (start == std::string::npos)
            continue;
        // Undoes executableForUnit's quoting: "\x" for x, "%%" for %.
        std::string program;
        for (std::size_t at = start + kCommand.size(); at < text->size() && (*text)[at] != '"'; ++at) {
            const char c = (*text)[at];
            // The length is tested before looking at the next character. In /opt/50%%/cli the
            // first % moves on to the second, which is added once, giving /opt/50%/cli. An escaped
            // quote is stepped over in the same way, so it does not end the loop.
            if (at + 1 < text->size() && (c == '\\' || (c == '%' && (*text)[at + 1] == '%')))
                ++at;
            program += (*text)[at];
        }
        return program;
    }
    return std::nullopt;
}

SyncScheduleUnits::Files SyncScheduleUnits::filesFor(
    const SyncSchedule& schedule, const std::filesystem::path& program, const std::filesystem::path& configurationHome)
{
    Files files;
    // An empty list is how install() is told to remove all three units.
    if (schedule.kind == SyncSchedule::Kind::off)
        return files;
    // Throws for a path systemd cannot run, before a unit text has been composed.
    const std::string executable = executableForUnit(program);
    if (schedule.kind == SyncSchedule::Kind::onConnect) {
        files.emplace_back(kWatch,
            serviceUnit("synchronize the music library when its drive is connected", "simple",
                executable + " watch --at-most " + SyncSchedule::nameOf(schedule.interval), configurationHome,
                "Restart=on-failure\nRestartSec=30\n\n[Install]\nWantedBy=default.target\n"));
        return files;
    }
    // The service gets no [Install] section because the timer starts it; enabling it by itself
    // would have no target.
    files.emplace_back(kService,
        serviceUnit("mirror the music library", "oneshot", executable + " sync --yes --notify", configurationHome, ""));
    files.emplace_back(kTimer, timerUnit(schedule.kind == SyncSchedule::Kind::weekly ? "weekly" : "daily"));
    return files;
}

void SyncScheduleUnits::install(const Files& files) const
{
    if (!files.empty())
        fs::create_directories(m_folder);
    // Units outside the new set go first. After a change from on-connect to daily, a watch unit
    // left behind would still be what read() reports.
    for (const char* unit : {kService, kTimer, kWatch})
        if (std::ranges::none_of(files, [unit](const auto& file) { return file.first == unit; }))
            removeUnit(m_folder / unit);
    // Each file is replaced atomically on its own, but the service and timer pair is not one step:
    // a failure on the second leaves the first written.
    for (const auto& [unit, contents] : files)
        writeFileAtomically(m_folder / unit, contents, 0644);
}

} // namespace vellora

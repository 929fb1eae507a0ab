#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellora {

/// When synchronizations run on their own: on a systemd user timer (daily or weekly, a missed
/// run made up at the next start), or when the destination's drive is connected, at most once
/// per interval. The unit files are the only record of it.
struct SyncSchedule {
    enum class Kind { off, daily, weekly, onConnect };
    enum class Interval { hourly, daily, weekly };

    Kind kind = Kind::off;
    /// How often an on-connect schedule may synchronize.
    Interval interval = Interval::daily;

    /// "daily", "weekly", "on-connect" or "off", and the interval's own words, as the
    /// command takes them; none for other words.
    static std::optional<Kind> kindNamed(const std::string& word);
    static std::optional<Interval> intervalNamed(const std::string& word);
    static const char* nameOf(Interval interval);
    static std::int64_t secondsOf(Interval interval);
    /// "an hour", "a day", "a week".
    static const char* periodOf(Interval interval);

    /// "Runs daily", "Runs when the destination's drive is connected, at most once a day";
    /// none when off.
    std::optional<std::string> description() const;

    friend bool operator==(const SyncSchedule&, const SyncSchedule&) = default;
};

/// The unit files of the schedule in the user's systemd folder
/// ($XDG_CONFIG_HOME/systemd/user): "vellora-sync.service" run by "vellora-sync.timer", or
/// "vellora-sync-watch.service" for on-connect.
class SyncScheduleUnits {
public:
    static constexpr const char* kService = "vellora-sync.service";
    static constexpr const char* kTimer = "vellora-sync.timer";
    static constexpr const char* kWatch = "vellora-sync-watch.service";

    explicit SyncScheduleUnits(std::filesystem::path folder);
    /// The user's own folder.
    static SyncScheduleUnits standard();

    /// The schedule the files hold; off when there are none or they are not the application's.
    SyncSchedule read() const;

    /// The program the application's unit files run; none when there are none.
    std::optional<std::filesystem::path> scheduledProgram() const;

    /// Unit file names and contents.
    using Files = std::vector<std::pair<const char*, std::string>>;

    /// The files of `schedule` (none for off), running `program` over the settings in
    /// `configurationHome`. Throws std::invalid_argument for a path that systemd cannot be given:
    /// a control character in it, or a quote or backslash in the program's.
    static Files filesFor(const SyncSchedule& schedule, const std::filesystem::path& program,
        const std::filesystem::path& configurationHome);

    /// Writes `files` and removes the application's other unit files. Throws std::system_error
    /// when a file cannot be written.
    void install(const Files& files) const;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

} // namespace vellora

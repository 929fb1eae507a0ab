/*
 * Shows or changes the user's synchronization schedule, which is kept as systemd user units.
 * Without words it prints the schedule read back from the unit files. With words it parses them,
 * checks them against the settings and builds the new files, and only then applies the change: the
 * old unit is disabled, the files are written, systemd reloads and the new unit is enabled. A
 * failing systemctl call is collected and reported at the end, while a failed write ends the
 * command at once. The systemctl call and the unit folder come in through SchedulingTools, so a
 * caller can supply others.
 */
#include "ScheduleCommand.h"

#include "ExitStatus.h"
#include "platform/desktop/ProgramFolder.h"
#include "platform/desktop/UserDirectories.h"
#include "platform/processes/ChildProcess.h"
#include "platform/text/Text.h"

#include <ostream>
#include <stdexcept>
#include <system_error>

namespace vellora::cli {

namespace {

/// The unit that starts a schedule of this kind; none for off.
const char* startingUnit(SyncSchedule::Kind kind)
{
    // Daily and weekly share the timer unit, so going from one to the other changes the files but
    // not the unit that starts them.
    switch (kind) {
    case SyncSchedule::Kind::off:
        return nullptr;
    case SyncSchedule::Kind::onConnect:
        return SyncScheduleUnits::kWatch;
    case SyncSchedule::Kind::daily:
    case SyncSchedule::Kind::weekly:
        break;
    }
    return SyncScheduleUnits::kTimer;
}

std::optional<SyncSchedule> scheduleFrom(const std::vector<std::string>& arguments)
{
    // Needs at least one word; the caller has already dealt with an empty list.
    const auto kind = SyncSchedule::kindNamed(arguments.front());
    // Only on-connect takes a second word: "on-connect hourly" is accepted, "daily hourly" is not.
    // Without the second word the schedule keeps its default interval.
    if (!kind || arguments.size() > (*kind == SyncSchedule::Kind::onConnect ? 2U : 1U))
        return std::nullopt;
    SyncSchedule schedule{*kind};
    if (arguments.size() == 2) {
        const auto interval = SyncSchedule::intervalNamed(arguments[1]);
        if (!interval)
            return std::nullopt;
        schedule.interval = *interval;
    }
    return schedule;
}

/// Why the current settings cannot be scheduled this way; empty when they can.
std::string refusal(const SyncSchedule& schedule, const SyncConfiguration& configuration)
{
    // Tested first, so a schedule can be turned off even when no source or destination is chosen.
    if (schedule.kind == SyncSchedule::Kind::off)
        return {};
    if (configuration.sourcePath.empty() || configuration.destination == DestinationProfile::defaultDestination())
        return "Choose a source and a destination first: vellora-sync-cli source <folder>, then destination.";
    // The earlier test has already ruled out an unset destination, so what is left here is a
    // remote one.
    if (schedule.kind == SyncSchedule::Kind::onConnect && configuration.destination.kind != DestinationKind::local)
        return "An on-connect schedule follows a drive, and the destination is a remote location. Choose daily or "
               "weekly instead.";
    return {};
}

void printSchedule(const SyncSchedule& schedule, const SyncScheduleUnits& units, std::ostream& out)
{
    out << "Schedule: " << schedule.description().value_or("off") << '\n';
    if (schedule.kind != SyncSchedule::Kind::off)
        out << "Unit files: " << units.folder().string() << '\n';
}

} // namespace

SchedulingTools SchedulingTools::standard()
{
    std::error_code error;
    // The link names the executable of this very process. With the error code given, a failed read
    // yields an empty path instead of an exception.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return {program, VELLORA_INSTALLED_PROGRAM,
        [](const std::vector<std::string>& arguments) {
            // Each call speaks to the user's own service manager: {"daemon-reload"} runs as
            // systemctl --user daemon-reload.
            std::vector<std::string> command{"--user"};
            command.insert(command.end(), arguments.begin(), arguments.end());
            ChildProcess child = ChildProcess::start("/usr/bin/systemctl", command);
            // Read to the end before the child is reaped: a child that fills the pipe would block,
            // and waiting for it first would then never end.
            std::string output = decodedOutput(child.readOutputToEnd());
            return Outcome{child.reap(), trimmed(output)};
        },
        SyncScheduleUnits::standard()};
}

int runScheduleCommand(const std::vector<std::string>& arguments, const SyncConfiguration& configuration,
    const SchedulingTools& tools, std::ostream& out, std::ostream& err)
{
    const SyncScheduleUnits& units = tools.units;
    // Read before anything is written, because install() replaces the files that tell which unit
    // is in use now.
    const SyncSchedule previous = units.read();
    if (arguments.empty()) {
        printSchedule(previous, units, out);
        const auto program = units.scheduledProgram();
        // A schedule that is off has no program to miss, so only an active one is checked.
        if (previous.kind != SyncSchedule::Kind::off && program && !isExecutableFile(*program)) {
            err << "The program this schedule runs is missing: " << program->string()
                << ". Set the schedule again with the installed vellora-sync-cli.\n";
            return failed;
        }
        return completed;
    }
    const auto schedule = scheduleFrom(arguments);
    if (!schedule) {
        err << "Usage: vellora-sync-cli schedule [daily | weekly | off | on-connect [hourly | daily | weekly]]\n";
        return stoppedOrUsage;
    }
    if (const std::string why = refusal(*schedule, configuration); !why.empty()) {
        err << why << '\n';
        return failed;
    }

    SyncScheduleUnits::Files files;
    // Built in full before the first change, so a refusal here leaves the present schedule
    // running.
    try {
        files = SyncScheduleUnits::filesFor(*schedule, tools.program, configurationHome());
    } catch (const std::invalid_argument& error) {
        err << error.what() << '\n';
        return failed;
    }
    // Stopped before its files go, so systemd is never left running a unit it cannot read.
    std::vector<std::string> failures;
    // A failure is noted but does not stop the steps that follow, so the files are still written
    // when the user's systemd cannot be reached.
    const auto systemctl = [&](std::vector<std::string> command) {
        const SchedulingTools::Outcome outcome = tools.systemctl(command);
        if (outcome.exitStatus != 0)
            failures.push_back(outcome.output);
    };
    const char* before = startingUnit(previous.kind);
    const char* after = startingUnit(schedule->kind);
    // From weekly to on-connect this disables the timer. From daily to weekly both names are the
    // same and nothing is disabled; for off there is no unit after, so a running schedule is
    // disabled and none is enabled below.
    if (before && before != after)
        systemctl({"disable", "--now", before});
    try {
        units.install(files);
    } catch (const std::system_error& error) {
        err << "The schedule could not be written to " << units.folder().string() << ": " << error.what() << '\n';
        return failed;
    }
    // systemd keeps the unit files it has read until told to reload, so this comes after the write
    // and before the enabling, which would otherwise act on the old contents.
    systemctl({"daemon-reload"});
    if (after)
        systemctl({"enable", "--now", after});
    // Written either way, so said either way: systemd may take the units at the next login.
    if (schedule->kind != SyncSchedule::Kind::off && tools.program != tools.installedProgram)
        err << "This schedule runs " << tools.program.string() << ", not the installed "
            << tools.installedProgram.string() << ": it stops working if that program is moved or deleted.\n";
    // The files stay in place although the status is failed. Only the first failure is shown.
    if (!failures.empty()) {
        err << "The schedule is written to " << units.folder().string()
            << ", but the user's systemd did not take it: " << failures.front() << '\n';
        // Turning a schedule off leaves no unit to enable, so there is no command to suggest.
        if (after)
            err << "Once you are logged in to a desktop session, run: systemctl --user daemon-reload && systemctl "
                   "--user enable --now "
                << after << '\n';
        return failed;
    }
    printSchedule(*schedule, units, out);
    return completed;
}

} // namespace vellora::cli

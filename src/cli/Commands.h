#pragma once

#include "ExitStatus.h"
#include "ScheduleCommand.h"
#include "config/RunLocks.h"
#include "config/SettingsSession.h"
#include "engine/KeptVersions.h"
#include "engine/SyncEngine.h"
#include "sync/CheckResult.h"
#include "sync/FlowOutcome.h"
#include "sync/SessionServices.h"
#include "sync/SummaryRows.h"
#include "sync/SyncRequest.h"

#include <QObject>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

namespace vellora::cli {

class TerminalEvents;

/// The terminal's commands: the same settings, runs and messages as the window, written as
/// plain lines. Runs on the main thread of a QCoreApplication, whose loop carries the desktop's
/// bus; each run or pairing goes on a background thread and prints its events as they come, and
/// stop() ends it. The commands are listed in CommandTable; each is defined in a file of its
/// own.
class Commands {
public:
    /// Asks the user a question and returns the line typed; `secret` hides the typing.
    using Ask = std::function<std::string(const std::string& prompt, bool secret)>;

    Commands(SessionServices services, std::ostream& out, std::ostream& err, Ask ask,
        SchedulingTools scheduling = SchedulingTools::standard());
    ~Commands();

    /// Runs one command line (without the program name) and returns its exit status.
    QCoro::Task<int> run(std::vector<std::string> arguments);

    /// Stops the running run or pairing, which then ends with its stopped outcome; false when
    /// none runs.
    bool stop();

    // Each command, given the words after its name.
    QCoro::Task<int> runStatus(std::vector<std::string> arguments);
    QCoro::Task<int> runSource(std::vector<std::string> arguments);
    QCoro::Task<int> runDestination(std::vector<std::string> arguments);
    QCoro::Task<int> runRemote(std::vector<std::string> arguments);
    QCoro::Task<int> runCheck(std::vector<std::string> arguments);
    QCoro::Task<int> runSync(std::vector<std::string> arguments);
    QCoro::Task<int> runVerify(std::vector<std::string> arguments);
    QCoro::Task<int> runScrub(std::vector<std::string> arguments);
    QCoro::Task<int> runSchedule(std::vector<std::string> arguments);
    QCoro::Task<int> runWatch(std::vector<std::string> arguments);
    QCoro::Task<int> runVersions(std::vector<std::string> arguments);
    QCoro::Task<int> runRestore(std::vector<std::string> arguments);
    QCoro::Task<int> runIndex(std::vector<std::string> arguments);

private:
    // Folders.
    int followDrive();
    /// Chooses the folder as the source (`asSource`) or as a local destination.
    int chooseFolder(const std::string& folder, bool asSource);

    // Remote locations.
    int chooseRemote(const std::string& name);
    int listRemotes();
    int removeRemote(const std::string& name, bool confirmed);
    /// The one saved remote location named `name`; none, after saying why, otherwise.
    std::optional<DestinationProfile> remoteNamed(const std::string& name);
    QCoro::Task<int> addRemote(std::vector<std::string> options);

    // Check and synchronization.
    /// Checks and prints what a synchronization would change, as `m_request` allows; what it
    /// found when it completed.
    QCoro::Task<FlowOutcome> check();
    /// Checks, asks unless `confirmed`, synchronizes and prints the summary.
    QCoro::Task<FlowOutcome> synchronize(bool confirmed);
    /// Asks for the word "delete" before a mass deletion; with --yes alone, refuses it. What
    /// refused it, or none.
    std::optional<FlowOutcome> refusesMassDeletion(const MassDeletion& massDeletion, bool confirmed);
    /// Why no run can start as `flow` ("Check"), printed: no folders chosen, or rsync not
    /// usable; none when one can.
    QCoro::Task<std::optional<FlowOutcome>> refusesRun(std::string flow);
    /// Why the run `flow` cannot start now, printed: a folder missing or moved, or another
    /// process running on the same folders; none when it can, with `claim`'s locks taken until
    /// it ends.
    std::optional<FlowOutcome> refusesToClaim(const std::string& flow, RunLocks::Claim claim);
    /// Follows the mount table and synchronizes when the destination's drive appears, at most
    /// once per `interval`, telling each outcome on the desktop; ends only when stopped.
    QCoro::Task<int> watch(SyncSchedule::Interval interval);

    // Kept versions.
    /// The runs whose files the destination keeps.
    QCoro::Task<int> listKeptVersions();
    /// Sets how long the destination keeps them: "off", or a number of days.
    int keepVersions(const std::string& days);
    /// The runs the destination keeps files of, oldest first; none, after saying why, when they
    /// cannot be read.
    QCoro::Task<std::optional<std::vector<KeptVersions::Run>>> readKeptVersions();
    /// The run the destination keeps under `name`; none, after saying why, otherwise.
    QCoro::Task<std::optional<KeptVersions::Run>> keptRun(const std::string& name);
    QCoro::Task<int> showKeptVersions(const std::string& name);
    /// Copies what the run kept back, or says what it would copy (`dryRun`); none, after saying
    /// why, when it failed.
    QCoro::Task<std::optional<std::vector<std::string>>> restoreKeptVersions(
        std::string run, std::vector<std::string> paths, std::string toFolder, bool overwrite, bool dryRun);
    /// "restore --from-destination PATH... [--yes]": asks, then replaces the damaged files.
    QCoro::Task<int> restoreFromDestination(std::vector<std::string> options);
    /// After a run that kept copies whose sources look damaged: the command that restores them.
    void printRestoreCommand(const std::vector<DamagedFile>& damaged);

    // Shared by the commands.
    /// Awaits `run` on a background thread, printing its events through `events` as they come;
    /// stop() reaches it.
    template <typename RunType> auto awaitRun(std::shared_ptr<RunType> run) -> QCoro::Task<decltype(run->run())>;
    /// Runs `work` on a background thread with an engine for the current settings: its result,
    /// or none after saying why it failed.
    template <typename Work>
    auto withEngine(Work work) -> QCoro::Task<std::optional<std::invoke_result_t<Work, SyncEngine&>>>;
    /// Events printed to the terminal: the log, and for a synchronization its counter.
    std::shared_ptr<TerminalEvents> terminalEvents(bool showsCounter = false, bool showsStatuses = false);
    /// Keeps the computer awake, saying why, until the token is dropped.
    KeepAwakeToken keepAwake(const std::string& reason) const;
    /// 0 completed, 3 completed with something left, 2 stopped or declined, 1 otherwise.
    static int exitStatusOf(const FlowOutcome& outcome);
    /// Tells the outcome on the desktop.
    void notify(const FlowOutcome& outcome) const;
    void printSummary(const std::vector<SummaryRow>& rows);
    int usageError(const std::string& problem);
    /// Whether `save` saved; when it did not, why is printed.
    bool reportSave(const SettingsSave& save);
    /// The destination's name, and where it is.
    static std::string describe(const DestinationProfile& destination);
    static std::string absoluteFolder(const std::string& folder);
    static std::string plainCount(std::int64_t count);

    SessionServices m_services;
    SettingsSession m_settings;
    std::ostream& m_out;
    std::ostream& m_err;
    Ask m_ask;
    SchedulingTools m_scheduling;
    /// What the user allowed the check and synchronization of this command.
    SyncRequest m_request;
    /// What the last check found, which a synchronization carries out.
    std::shared_ptr<const CheckResult> m_check;
    /// The locks of the run about to start, held until it ends.
    std::optional<RunLocks> m_runLocks;
    /// The stop of the running run or pairing.
    std::optional<std::stop_source> m_running;
    /// What the background work is awaited for: it is gone with the commands.
    QObject m_lifetime;
};

} // namespace vellora::cli

#pragma once

#include "ExitStatus.h"
#include "ScheduleCommand.h"
#include "model/SyncViewModel.h"
#include "sync/SummaryRows.h"

#include <functional>
#include <iosfwd>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace vellora::cli {

/// The headless commands over the application's own view model: the same flows, settings and
/// messages as the window, written as plain lines. Runs on the main thread of a
/// QCoreApplication; Ctrl-C reaches the running flow through the model's stop(). The commands
/// are listed in CommandTable; each is defined in a file of its own.
class ModelCommands {
public:
    /// Asks the user a question and returns the line typed; `secret` hides the typing.
    using Ask = std::function<std::string(const std::string& prompt, bool secret)>;

    ModelCommands(SyncViewModel& model, std::ostream& out, std::ostream& err, Ask ask,
        SchedulingTools scheduling = SchedulingTools::standard());

    /// Runs one command line (without the program name) and returns its exit status.
    QCoro::Task<int> run(std::vector<std::string> arguments);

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
    /// Checks and prints what a synchronization would change.
    QCoro::Task<FlowOutcome> check();
    /// Checks, asks unless `confirmed`, synchronizes and prints the summary.
    QCoro::Task<FlowOutcome> synchronize(bool confirmed);
    /// Asks for the word "delete" before a mass deletion; with --yes alone, refuses it. What
    /// refused it, or none.
    std::optional<FlowOutcome> refusesMassDeletion(bool confirmed);
    /// Why no check can start, printed; none when one can.
    std::optional<FlowOutcome> refusesCheck();
    /// Follows the mount table and synchronizes when the destination's drive appears, at most
    /// once per `interval`, telling each outcome on the desktop; ends only when stopped.
    QCoro::Task<int> watch(SyncSchedule::Interval interval);

    // Kept versions.
    /// The runs whose files the destination keeps.
    QCoro::Task<int> listKeptVersions();
    /// Sets how long the destination keeps them: "off", or a number of days.
    int keepVersions(const std::string& days);
    /// The run the destination keeps under `name`; none, after saying why, otherwise.
    QCoro::Task<std::optional<KeptVersions::Run>> keptRun(const std::string& name);
    QCoro::Task<int> showKeptVersions(const std::string& name);
    /// "restore --from-destination PATH... [--yes]": asks, then replaces the damaged files.
    QCoro::Task<int> restoreFromDestination(std::vector<std::string> options);
    /// After a run that kept copies whose sources look damaged: the command that restores them.
    void printRestoreCommand();

    // Shared by the commands.
    /// Starts a flow and waits for its end, printing the log as it grows; then its outcome,
    /// which says why when it did not start (the reason is printed too).
    QCoro::Task<FlowOutcome> runFlow(std::function<void()> start);
    /// 0 completed, 3 completed with something left, 2 stopped or declined, 1 otherwise.
    static int exitStatusOf(const FlowOutcome& outcome);
    /// Tells the outcome on the desktop.
    void notify(const FlowOutcome& outcome) const;
    void printSummary(const std::vector<SummaryRow>& rows);
    void printCounter();
    int usageError(const std::string& problem);
    /// A change the model could not save: its message, and the failed status.
    int failedToSave();
    /// The destination's name, and where it is.
    static std::string describe(const DestinationProfile& destination);
    static std::string absoluteFolder(const std::string& folder);
    static std::string plainCount(std::int64_t count);

    SyncViewModel& m_model;
    std::ostream& m_out;
    std::ostream& m_err;
    Ask m_ask;
    SchedulingTools m_scheduling;
    /// What the user allowed the check and synchronization of this command.
    SyncRequest m_request;
    /// Whether the synchronization's "C / T files" counter follows the log.
    bool m_showsCounter = false;
    std::optional<std::string> m_shownCounter;
};

} // namespace vellora::cli

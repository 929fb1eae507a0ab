#pragma once

#include "ExitStatus.h"
#include "ScheduleCommand.h"
#include "model/SummaryRows.h"
#include "model/SyncViewModel.h"

#include <functional>
#include <iosfwd>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace vellora::cli {

/// The headless commands over the application's own view model: the same flows, settings and
/// messages as the window, written as plain lines. Runs on the main thread of a
/// QCoreApplication; Ctrl-C reaches the running flow through the model's stop().
class ModelCommands {
public:
    /// Asks the user a question and returns the line typed; `secret` hides the typing.
    using Ask = std::function<std::string(const std::string& prompt, bool secret)>;

    ModelCommands(SyncViewModel& model, std::ostream& out, std::ostream& err, Ask ask,
        SchedulingTools scheduling = SchedulingTools::standard());

    /// Runs one command line (without the program name) and returns its exit status.
    QCoro::Task<int> run(std::vector<std::string> arguments);

    static const char* const usage;

private:
    QCoro::Task<int> status();
    int source(const std::string& folder);
    int destination(const std::string& folder);
    int followDrive();
    int chooseRemote(const std::string& name);
    int listRemotes();
    int removeRemote(const std::string& name, bool confirmed);
    /// The one saved remote location named `name`; none, after saying why, otherwise.
    std::optional<DestinationProfile> remoteNamed(const std::string& name);
    QCoro::Task<int> addRemote(std::vector<std::string> options);
    /// Checks and prints what a synchronization would change.
    QCoro::Task<FlowOutcome> check();
    /// Checks, asks unless `confirmed`, synchronizes and prints the summary.
    QCoro::Task<FlowOutcome> synchronize(bool confirmed);
    /// Asks for the word "delete" before a mass deletion; with --yes alone, refuses it. What
    /// refused it, or none.
    std::optional<FlowOutcome> refusesMassDeletion(bool confirmed);
    QCoro::Task<int> index();
    /// The runs whose files the destination keeps.
    QCoro::Task<int> listKeptVersions();
    /// Sets how long the destination keeps them: "off", or a number of days.
    int keepVersions(const std::string& days);
    /// The run the destination keeps under `name`; none, after saying why, otherwise.
    QCoro::Task<std::optional<KeptVersions::Run>> keptRun(const std::string& name);
    QCoro::Task<int> showKeptVersions(const std::string& name);
    /// "restore RUN [PATH...] [--to FOLDER] [--overwrite] [--yes]": a dry run first, then, once
    /// confirmed, the copy.
    QCoro::Task<int> restore(std::vector<std::string> options);
    /// Follows the mount table and synchronizes when the destination's drive appears, at most
    /// once per `interval`, telling each outcome on the desktop; ends only when stopped.
    QCoro::Task<int> watch(SyncSchedule::Interval interval);

    /// Starts a flow and waits for its end, printing the log as it grows; then its outcome,
    /// which says why when it did not start (the reason is printed too).
    QCoro::Task<FlowOutcome> runFlow(void (SyncViewModel::*start)());
    /// Why no check can start, printed; none when one can.
    std::optional<FlowOutcome> refusesCheck();
    /// 0 completed, 3 completed with something left, 2 stopped or declined, 1 otherwise.
    static int exitStatusOf(const FlowOutcome& outcome);
    /// Tells the outcome on the desktop.
    void notify(const FlowOutcome& outcome) const;
    void printSummary(const std::vector<SummaryRow>& rows);
    void printCounter();
    int usageError(const std::string& problem);
    /// A change the model could not save: its message, and the failed status.
    int failedToSave();

    SyncViewModel& m_model;
    std::ostream& m_out;
    std::ostream& m_err;
    Ask m_ask;
    SchedulingTools m_scheduling;
    /// Whether the synchronization's "C / T files" counter follows the log.
    bool m_showsCounter = false;
    std::optional<std::string> m_shownCounter;
};

} // namespace vellora::cli

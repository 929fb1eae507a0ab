/*
 * Carries out command lines against the view model and turns the results into printed lines and an
 * exit status. run() finds the first word in the command table and hands the remaining words to
 * that command's member. Commands that change a setting call the model directly and print back
 * what it then holds; long work goes through runFlow(), which prints the log as the model's
 * signals arrive and yields the outcome that exitStatusOf() maps to a status. Problems and usage
 * text go to m_err. Waiting is done by coroutines on the model's signals, so the Qt event loop
 * must be running.
 */
#include "ModelCommands.h"

#include "CommandTable.h"
#include "config/DestinationTitle.h"
#include "platform/desktop/DesktopNotifier.h"
#include "sync/SummaryRows.h"
#include "sync/SyncHistoryText.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <qcoro/qcorosignal.h>

namespace vellora::cli {

// The model and both streams are held by reference, so they must outlive this object and every
// task it returns.
ModelCommands::ModelCommands(
    SyncViewModel& model, std::ostream& out, std::ostream& err, Ask ask, SchedulingTools scheduling)
    : m_model(model)
    , m_out(out)
    , m_err(err)
    , m_ask(std::move(ask))
    , m_scheduling(std::move(scheduling))
{
}

QCoro::Task<int> ModelCommands::run(std::vector<std::string> arguments)
{
    const auto& table = commandTable();
    // An empty command line takes end() directly, because front() may not be called on an empty
    // vector; it then gets the same usage error as an unknown word.
    const auto command = arguments.empty() ? table.end() : std::ranges::find(table, arguments.front(), &Command::name);
    if (command == table.end())
        co_return usageError("");
    // The command's own name is dropped here: the words {"a", "b"} reach the member as {"b"}.
    auto running = (this->*command->run)(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    co_return co_await std::move(running);
}

// What is saved is printed first, then the state of rsync here and at the remote location. The
// exit status depends on the rsync checks alone: a missing source prints "none" and is still no
// failure.
QCoro::Task<int> ModelCommands::runStatus(std::vector<std::string> arguments)
{
    if (!arguments.empty())
        co_return usageError("");
    const SyncConfiguration& configuration = m_model.configuration();
    m_out << "Source: " << (configuration.sourcePath.empty() ? "none" : configuration.sourcePath) << '\n';
    m_out << "Destination: " << describe(configuration.destination);
    if (const auto fileSystem = m_model.destinationFileSystemText())
        m_out << " \u00B7 " << *fileSystem;
    m_out << '\n';
    if (const auto history = syncHistoryText(m_model.destinationHistory(), secondsSinceEpoch(), plainCount))
        m_out << *history << '\n';
    if (const auto verified = contentsVerifiedText(m_model.destinationHistory(), secondsSinceEpoch(), plainCount))
        m_out << *verified << '\n';
    if (!m_model.remoteDestinations().empty()) {
        m_out << "Saved remote locations:\n";
        listRemotes();
    }
    // Both refreshes must end before the texts below are read, or they would describe an earlier
    // check.
    co_await m_model.refreshLocalRsyncStatus();
    co_await m_model.refreshRemoteRsyncStatus();
    m_out << m_model.localRsyncStatusText() << '\n';
    if (const auto remote = m_model.remoteRsyncStatusText()) {
        m_out << *remote << '\n';
        if (m_model.remoteRsyncStatusIsFailure())
            m_out << m_model.remoteRsyncStatusHelp() << '\n';
    }
    co_return m_model.localRsyncStatusIsProblem() || m_model.remoteRsyncStatusIsFailure() ? failed : completed;
}

QCoro::Task<int> ModelCommands::runSource(std::vector<std::string> arguments)
{
    co_return arguments.size() == 1 ? chooseFolder(arguments[0], true) : usageError("");
}

QCoro::Task<int> ModelCommands::runDestination(std::vector<std::string> arguments)
{
    // Tested before the plain folder case, since both are a single word. A folder that really has
    // this name can be given as "./--follow-drive".
    if (arguments.size() == 1 && arguments[0] == "--follow-drive")
        co_return followDrive();
    if (arguments.size() == 1)
        co_return chooseFolder(arguments[0], false);
    if (arguments.size() == 2 && arguments[0] == "--remote")
        co_return chooseRemote(arguments[1]);
    co_return usageError("");
}

int ModelCommands::chooseFolder(const std::string& folder, bool asSource)
{
    if (!std::filesystem::is_directory(folder))
        return usageError("No such folder: " + folder + ".");
    // Made absolute before it is saved, because a later run may start in another working
    // directory.
    const std::string absolute = absoluteFolder(folder);
    if (!(asSource ? m_model.chooseSource(absolute) : m_model.chooseLocalDestination(absolute)))
        return failedToSave();
    // The line is read back from the model, so it shows the setting as held there and not the
    // words typed.
    if (asSource)
        m_out << "Source: " << m_model.configuration().sourcePath << '\n';
    else
        m_out << "Destination: " << describe(m_model.configuration().destination) << '\n';
    return completed;
}

int ModelCommands::followDrive()
{
    // Copied before the change: the model is asked to act on this relocation next, and the copy
    // still tells afterwards which of the two folders moved.
    const auto relocation = m_model.driveRelocation();
    if (!relocation) {
        m_err << "Neither the destination's drive nor the source's is mounted at another place.\n";
        return failed;
    }
    if (!m_model.followDrive())
        return failedToSave();
    if (relocation->folder == DriveRelocation::Folder::source)
        m_out << "Source: " << m_model.configuration().sourcePath << '\n';
    else
        m_out << "Destination: " << describe(m_model.configuration().destination) << '\n';
    return completed;
}

QCoro::Task<int> ModelCommands::runSchedule(std::vector<std::string> arguments)
{
    co_return runScheduleCommand(arguments, m_model, m_scheduling, m_out, m_err);
}

QCoro::Task<int> ModelCommands::runIndex(std::vector<std::string> arguments)
{
    // With a folder, the program indexes it without the model.
    if (!arguments.empty())
        co_return usageError("");
    if (m_model.configuration().sourcePath.empty()) {
        m_err << "Choose a source folder first: vellora-sync-cli source <folder>\n";
        co_return failed;
    }
    // Titles go to the error stream, so m_out carries only the log lines. The connection captures
    // this object and is cut as soon as the flow ends.
    const auto titles
        = QObject::connect(&m_model, &SyncViewModel::fieldChanged, &m_model, [this](SyncViewModel::Field field) {
              if (field == SyncViewModel::Field::progressTitle && m_model.isIndexingSource())
                  m_err << m_model.progressTitle() << '\n';
          });
    const FlowOutcome outcome = co_await runFlow([this] { m_model.createSourceIndex(); });
    QObject::disconnect(titles);
    co_return exitStatusOf(outcome);
}

// The task ends when the model reports operationFinished, or at once when the flow did not start.
// Both connections are cut before it returns, so a second flow in the same command does not print
// its lines twice.
QCoro::Task<FlowOutcome> ModelCommands::runFlow(std::function<void()> start)
{
    const auto printer = QObject::connect(
        &m_model, &SyncViewModel::progressLinesAppended, &m_model, [this](qsizetype first, qsizetype count) {
            const auto& lines = m_model.progressLines();
            for (auto index = first; index < first + count; ++index)
                m_out << lines[static_cast<std::size_t>(index)] << '\n';
            if (m_showsCounter)
                printCounter();
            // Flushed after each batch, so a reader at the other end of a pipe sees progress while
            // the flow runs.
            m_out.flush();
        });
    // Listened for before the start, so an end that comes at once is not missed.
    bool finished = false;
    const auto ending
        = QObject::connect(&m_model, &SyncViewModel::operationFinished, &m_model, [&finished] { finished = true; });
    // The model keeps the lines of what ran before; remembering the count keeps them from being
    // printed again.
    const auto lastLines = m_model.progressLines().size();
    start();
    // Busy means the flow is under way, finished means it ended inside start(). Neither means it
    // was turned down, and the model's error message says why.
    if (m_model.isBusy() || finished) {
        // Lines a flow writes as it starts come before the first batch.
        for (auto index = lastLines; index < m_model.progressLines().size(); ++index)
            m_out << m_model.progressLines()[index] << '\n';
        // An operation that has already ended sends no further signal, so waiting for one here
        // would never return.
        if (!finished)
            co_await qCoro(&m_model, &SyncViewModel::operationFinished);
    } else if (const auto& message = m_model.errorMessage()) {
        m_err << *message << '\n';
        if (m_model.driveRelocation())
            m_err << "To use it: vellora-sync-cli destination --follow-drive\n";
    }
    QObject::disconnect(ending);
    QObject::disconnect(printer);
    // The fallback gives callers an outcome of kind failed when the model has none, which becomes
    // exit status 1.
    co_return m_model.outcome().value_or(FlowOutcome{FlowOutcome::Kind::failed, "Not started", ""});
}

// After each batch of lines, so the counter follows the items it counts.
void ModelCommands::printCounter()
{
    // A counter is printed only when it differs from the last one seen and at least one file is
    // done, so two batches with the same text give one line. The text is remembered even when it
    // is not printed.
    const auto text = m_model.syncProgressText();
    if (text && text != m_shownCounter && m_model.syncCompletedFileCount() > 0)
        m_out << *text << '\n';
    m_shownCounter = text;
}

void ModelCommands::printSummary(const std::vector<SummaryRow>& rows)
{
    for (const SummaryRow& row : rows)
        m_out << row.label << ": " << row.value << '\n';
}

int ModelCommands::exitStatusOf(const FlowOutcome& outcome)
{
    // There is no default case, so a compiler that checks switches can point out a kind added
    // later; the return below covers a value outside the enumeration.
    switch (outcome.kind) {
    case FlowOutcome::Kind::completed:
        return completed;
    case FlowOutcome::Kind::completedWithSomethingLeft:
        return completedWithRemainingChanges;
    case FlowOutcome::Kind::stopped:
    case FlowOutcome::Kind::declined:
        return stoppedOrUsage;
    case FlowOutcome::Kind::notStarted:
    case FlowOutcome::Kind::failed:
        return failed;
    }
    return failed;
}

void ModelCommands::notify(const FlowOutcome& outcome) const
{
    // Only a full completion is of normal urgency; an outcome with something left, or a stopped
    // one, is shown as critical too.
    DesktopNotifier::waitForDelivery(
        DesktopNotifier::notify(
            QString::fromStdString(outcome.titleNaming(destinationTitle(m_model.configuration().destination))),
            QString::fromStdString(outcome.detail),
            outcome.kind == FlowOutcome::Kind::completed ? DesktopNotifier::Urgency::normal
                                                         : DesktopNotifier::Urgency::critical),
        2000);
}

int ModelCommands::failedToSave()
{
    m_err << m_model.errorMessage().value_or("The change could not be saved.") << '\n';
    return failed;
}

// Shares its status with a stopped run. Callers pass an empty problem when the usage text alone is
// enough.
int ModelCommands::usageError(const std::string& problem)
{
    if (!problem.empty())
        m_err << problem << '\n';
    m_err << usageText();
    return stoppedOrUsage;
}

// The default destination is shown by its bare name, any other with its location after it.
std::string ModelCommands::describe(const DestinationProfile& destination)
{
    if (destination == DestinationProfile::defaultDestination())
        return destination.name;
    return destination.name + " \u00B7 " + destination.locationDescription();
}

std::string ModelCommands::absoluteFolder(const std::string& folder)
{
    // Works on the text alone: from /data/a, "../b/./c" becomes "/data/b/c". Symbolic links are
    // not resolved, and a trailing slash is kept.
    return std::filesystem::absolute(folder).lexically_normal().string();
}

// Digits without grouping, 12345 as "12345"; handed to the history texts as their number format.
std::string ModelCommands::plainCount(std::int64_t count)
{
    return std::to_string(count);
}

} // namespace vellora::cli

/*
 * Finds the command named by the first word, runs it with the words after it, and turns what
 * happened into printed lines and an exit status. Commands that change a folder save it through
 * the shared settings, then print what the settings now hold. Status and index send slow work to a
 * background thread through withEngine and awaitRun, and the coroutine resumes with the result.
 * While awaitRun waits, m_running holds the run's stop source, which is how stop() reaches it.
 * Several helpers here, such as the exit status mapping, notification and summary printing, are
 * shared through the class.
 */
#include "Commands.h"

#include "CommandTable.h"
#include "CommandsRuns.h"
#include "TerminalEvents.h"
#include "config/DestinationTitle.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/tasks/BackgroundWork.h"
#include "sync/DestinationSettings.h"
#include "sync/FlowError.h"
#include "sync/IndexRun.h"
#include "sync/RsyncStatus.h"
#include "sync/SyncHistoryText.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace vellora::cli {

// m_settings is built from m_services, not from the parameter, which has already been moved from
// by then. This relies on m_services being declared before m_settings in the class, so keep that
// order. The two streams are held by reference and must outlive this object.
Commands::Commands(SessionServices services, std::ostream& out, std::ostream& err, Ask ask, SchedulingTools scheduling)
    : m_services(std::move(services))
    , m_settings(m_services.settingsStores())
    , m_out(out)
    , m_err(err)
    , m_ask(std::move(ask))
    , m_scheduling(std::move(scheduling))
{
}

Commands::~Commands()
{
    // Only requests the stop and returns at once; it does not wait for the background work to
    // finish.
    stop();
}

QCoro::Task<int> Commands::run(std::vector<std::string> arguments)
{
    const auto& table = commandTable();
    // An empty command line takes the same path as an unknown name: both end at the table's end
    // and get the usage. Past this check there is at least one word, so begin() + 1 below is
    // valid.
    const auto command = arguments.empty() ? table.end() : std::ranges::find(table, arguments.front(), &Command::name);
    if (command == table.end())
        co_return usageError("");
    auto running = (this->*command->run)(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    co_return co_await std::move(running);
}

bool Commands::stop()
{
    // m_running is set only while awaitRun waits, so false means there is nothing to stop. A
    // second call during the same run still returns true, since awaitRun clears the field, not
    // this method.
    if (!m_running)
        return false;
    m_running->request_stop();
    return true;
}

QCoro::Task<int> Commands::runStatus(std::vector<std::string> arguments)
{
    if (!arguments.empty())
        co_return usageError("");
    const SyncConfiguration& configuration = m_settings.configuration();
    const DestinationProfile& destination = configuration.destination;
    m_out << "Source: " << (configuration.sourcePath.empty() ? "none" : configuration.sourcePath) << '\n';
    m_out << "Destination: " << describe(destination);
    // The file system is looked up only for a local destination with a path that is available now;
    // otherwise the line ends after the description.
    if (destination.kind == DestinationKind::local && !destination.path.empty()
        && m_services.runs.configurationValidator.isDestinationAvailable(destination))
        if (const auto fileSystem = driveFileSystemText(destination.path))
            m_out << " \u00B7 " << *fileSystem;
    m_out << '\n';
    const DestinationHistory history = m_settings.destinationHistory();
    if (const auto synchronized = syncHistoryText(history, secondsSinceEpoch(), plainCount))
        m_out << *synchronized << '\n';
    if (const auto verified = contentsVerifiedText(history, secondsSinceEpoch(), plainCount))
        m_out << *verified << '\n';
    if (!m_settings.remoteDestinations().empty()) {
        m_out << "Saved remote locations:\n";
        listRemotes();
    }
    const auto local = co_await withEngine(LocalRsyncStatus::readThrough);
    // The work runs on the background thread. A failed validation is caught here and becomes a
    // failed status that keeps the server's name, so it is printed with its help text below
    // instead of as withEngine's bare error line.
    const auto remote = co_await withEngine([](SyncEngine& engine) {
        const DestinationProfile& server = engine.configuration().destination;
        if (server.kind != DestinationKind::remote)
            return RemoteRsyncStatus::notApplicable();
        try {
            return RemoteRsyncStatus::available(server.name, *engine.validateRemoteRsync());
        } catch (...) {
            return RemoteRsyncStatus::failed(server.name, FlowError::from(std::current_exception()).message);
        }
    });
    m_out << local->text() << '\n';
    if (const auto text = remote->text()) {
        m_out << *text << '\n';
        if (remote->status == RemoteRsyncStatus::Case::failed)
            m_out << remote->help() << '\n';
    }
    // A destination that is not remote gives notApplicable, which does not count as a failure. So
    // a local destination with a working rsync returns 0, and a problem on either side returns 1.
    co_return local->isProblem() || remote->status == RemoteRsyncStatus::Case::failed ? failed : completed;
}

QCoro::Task<int> Commands::runSource(std::vector<std::string> arguments)
{
    co_return arguments.size() == 1 ? chooseFolder(arguments[0], true) : usageError("");
}

QCoro::Task<int> Commands::runDestination(std::vector<std::string> arguments)
{
    // Tested before the single-word case, which would otherwise take the option for a folder's
    // name.
    if (arguments.size() == 1 && arguments[0] == "--follow-drive")
        co_return followDrive();
    if (arguments.size() == 1)
        co_return chooseFolder(arguments[0], false);
    if (arguments.size() == 2 && arguments[0] == "--remote")
        co_return chooseRemote(arguments[1]);
    co_return usageError("");
}

int Commands::chooseFolder(const std::string& folder, bool asSource)
{
    if (!std::filesystem::is_directory(folder))
        return usageError("No such folder: " + folder + ".");
    const std::string absolute = absoluteFolder(folder);
    if (!reportSave(asSource ? m_settings.chooseSource(absolute) : m_settings.chooseLocalDestination(absolute)))
        return failed;
    // Prints what the settings hold after the save, not the text the user typed.
    if (asSource)
        m_out << "Source: " << m_settings.configuration().sourcePath << '\n';
    else
        m_out << "Destination: " << describe(m_settings.configuration().destination) << '\n';
    return completed;
}

int Commands::followDrive()
{
    // Holds a value only when a folder's drive is found mounted elsewhere. It also says which of
    // the two folders moved, and that decides the line printed after the save.
    const auto relocation = m_settings.driveRelocation();
    if (!relocation) {
        m_err << "Neither the destination's drive nor the source's is mounted at another place.\n";
        return failed;
    }
    if (!reportSave(m_settings.followDrive(*relocation)))
        return failed;
    if (relocation->folder == DriveRelocation::Folder::source)
        m_out << "Source: " << m_settings.configuration().sourcePath << '\n';
    else
        m_out << "Destination: " << describe(m_settings.configuration().destination) << '\n';
    return completed;
}

QCoro::Task<int> Commands::runSchedule(std::vector<std::string> arguments)
{
    // Nothing is awaited here; the coroutine only gives the result the type the command table
    // expects.
    co_return runScheduleCommand(arguments, m_settings.configuration(), m_scheduling, m_out, m_err);
}

QCoro::Task<int> Commands::runIndex(std::vector<std::string> arguments)
{
    // With a folder, the program indexes it without the settings.
    if (!arguments.empty())
        co_return usageError("");
    const SyncConfiguration& configuration = m_settings.configuration();
    if (configuration.sourcePath.empty()) {
        m_err << "Choose a source folder first: vellora-sync-cli source <folder>\n";
        co_return failed;
    }
    // With an error code the test does not throw, so a folder that cannot be examined is reported
    // like a missing one.
    std::error_code error;
    if (!std::filesystem::is_directory(configuration.sourcePath, error)) {
        m_err << "The source music folder is not available. Choose it again before creating the index.\n";
        co_return failed;
    }
    // The claim stays in this local variable, not in m_runLocks, so it lives until the coroutine
    // ends, after the run has finished.
    auto claimed
        = RunLocks::claim(m_services.configurationStore.settings().folder(), configuration, RunLocks::Claim::source);
    if (const auto* held = std::get_if<RunLocks::Held>(&claimed)) {
        m_err << RunLocks::refusal(*held) << '\n';
        co_return failed;
    }
    auto running = awaitRun(std::make_shared<IndexRun>(configuration, m_services.runs, terminalEvents(false, true)));
    const IndexRun::Result result = co_await std::move(running);
    co_return exitStatusOf(result.outcome);
}

std::shared_ptr<TerminalEvents> Commands::terminalEvents(bool showsCounter, bool showsStatuses)
{
    return std::make_shared<TerminalEvents>(m_out, m_err, showsCounter, showsStatuses);
}

KeepAwakeToken Commands::keepAwake(const std::string& reason) const
{
    // The service may be unset; the caller then gets a null token and carries on without keeping
    // the computer awake.
    return m_services.beginKeepAwake ? m_services.beginKeepAwake(reason) : nullptr;
}

void Commands::printSummary(const std::vector<SummaryRow>& rows)
{
    for (const SummaryRow& row : rows)
        m_out << row.label << ": " << row.value << '\n';
}

int Commands::exitStatusOf(const FlowOutcome& outcome)
{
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
    // Reached by a kind that has no case above, which is treated as a failure.
    return failed;
}

void Commands::notify(const FlowOutcome& outcome) const
{
    // Only a full completion is sent with normal urgency; a stopped run or one with something left
    // is critical. The call waits for delivery, within a limit, because the process may end soon
    // after the command returns.
    DesktopNotifier::waitForDelivery(
        DesktopNotifier::notify(
            QString::fromStdString(outcome.titleNaming(destinationTitle(m_settings.configuration().destination))),
            QString::fromStdString(outcome.detail),
            outcome.kind == FlowOutcome::Kind::completed ? DesktopNotifier::Urgency::normal
                                                         : DesktopNotifier::Urgency::critical),
        2000);
}

bool Commands::reportSave(const SettingsSave& save)
{
    // A refused save without an explanation of its own still prints a general line, so the failure
    // is not silent.
    if (!save.saved)
        m_err << m_settings.problemOf(save).value_or("The change could not be saved.") << '\n';
    return save.saved;
}

// Prints the problem, if there is one, then the whole usage, and returns 2 so that callers can
// return the result directly.
int Commands::usageError(const std::string& problem)
{
    if (!problem.empty())
        m_err << problem << '\n';
    m_err << usageText();
    return stoppedOrUsage;
}

std::string Commands::describe(const DestinationProfile& destination)
{
    // The whole profile is compared, not just its name, and the default one is shown without a
    // location.
    if (destination == DestinationProfile::defaultDestination())
        return destination.name;
    return destination.name + " \u00B7 " + destination.locationDescription();
}

std::string Commands::absoluteFolder(const std::string& folder)
{
    // Works on the text alone and does not resolve symbolic links: from /home/u, "Music/../Albums"
    // becomes /home/u/Albums. Saved paths therefore do not depend on the directory a later command
    // starts in.
    return std::filesystem::absolute(folder).lexically_normal().string();
}

std::string Commands::plainCount(std::int64_t count)
{
    // Passed to the history texts as their number format; 12345 stays "12345", without group
    // separators.
    return std::to_string(count);
}

} // namespace vellora::cli

#include "ModelCommands.h"

#include "config/DestinationTitle.h"
#include "model/FlowError.h"
#include "model/SummaryRows.h"
#include "model/SyncHistoryText.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/text/ByteCount.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace vellora::cli {

namespace {
std::string plainCount(std::int64_t count)
{
    return std::to_string(count);
}

std::string absoluteFolder(const std::string& folder)
{
    return std::filesystem::absolute(folder).lexically_normal().string();
}

/// "Deleted and replaced files are kept for 90 days", or that they are not kept.
std::string describe(const DestinationProfile& destination)
{
    if (destination == DestinationProfile::defaultDestination())
        return destination.name;
    return destination.name + " \u00B7 " + destination.locationDescription();
}
} // namespace

const char* const ModelCommands::usage
    = "Usage: vellora-sync-cli <command> [options]\n"
      "Mirrors a music library with rsync to the destination chosen here or in the Vellora Sync\n"
      "window; both share the same settings.\n"
      "\n"
      "Commands:\n"
      "  status                 the source, the destination and the rsync at both ends\n"
      "  source <folder>        choose the music library to synchronize\n"
      "  destination <folder>   choose a local destination folder\n"
      "  destination --remote <name>\n"
      "                         choose a saved remote location\n"
      "  destination --follow-drive\n"
      "                         use the folder at its drive's new place, when the drive of the\n"
      "                         destination or the source is now mounted elsewhere\n"
      "  remote list            the saved remote locations; * marks the current one\n"
      "  remote remove <name> [--yes]\n"
      "                         forget a saved remote location (its server is not touched)\n"
      "  remote add --name <name> --host <host> --user <user> --folder <folder> [--port <port>]\n"
      "                         pair an SSH server and choose it; the password is asked for,\n"
      "                         or read from the first line of standard input\n"
      "  check [--allow-mass-delete]\n"
      "                         show what a synchronization would change\n"
      "  sync [--yes] [--allow-mass-delete] [--notify]\n"
      "                         check, confirm, then synchronize and verify; deleting half or more\n"
      "                         of the destination, or emptying it from an empty source, takes\n"
      "                         the word \"delete\", or --allow-mass-delete with --yes; --notify\n"
      "                         tells the outcome in a desktop notification too\n"
      "  schedule [daily | weekly | off]\n"
      "                         show or set when synchronizations run on their own (a systemd\n"
      "                         user timer; a missed run happens at the next start)\n"
      "  schedule on-connect [hourly | daily | weekly]\n"
      "                         synchronize when the destination's drive is connected, at most\n"
      "                         once per interval (daily when not given)\n"
      "  watch --at-most <hourly | daily | weekly>\n"
      "                         what schedule on-connect runs: wait for the drive, then synchronize\n"
      "  versions               the synchronizations whose deleted and replaced files the\n"
      "                         destination keeps, with how many files and bytes\n"
      "  versions keep <days | off>\n"
      "                         how long the destination keeps them: 30 days or more (90 when\n"
      "                         not set), and always the last 5 synchronizations; off keeps none\n"
      "  versions show <run>    the files the run <run> (as versions lists it) kept\n"
      "  restore <run> [<path>...] [--to <folder>] [--overwrite] [--yes]\n"
      "                         copy what the run kept (the paths given, or all of it) back into\n"
      "                         the source library, or <folder>; files already there stay unless\n"
      "                         --overwrite; asks first unless --yes\n"
      "  index                  write library.json in the source folder\n"
      "  index <folder>         write library.json in <folder>, leaving the settings alone\n"
      "\n"
      "Options:\n"
      "  --help                 this text\n"
      "  --version              the version of Vellora Sync\n"
      "\n"
      "Exit status:\n"
      "  0                      completed\n"
      "  1                      failed\n"
      "  2                      stopped, or a usage error\n"
      "  3                      completed with changes left\n";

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
    const std::string command = arguments.empty() ? "" : arguments.front();
    const std::size_t count = arguments.size();
    if (command == "status" && count == 1)
        co_return co_await status();
    if (command == "source" && count == 2)
        co_return source(arguments[1]);
    if (command == "destination" && count == 2 && arguments[1] == "--follow-drive")
        co_return followDrive();
    if (command == "destination" && count == 2)
        co_return destination(arguments[1]);
    if (command == "destination" && count == 3 && arguments[1] == "--remote")
        co_return chooseRemote(arguments[2]);
    if (command == "remote" && count == 2 && arguments[1] == "list")
        co_return listRemotes();
    if (command == "remote" && (count == 3 || (count == 4 && arguments[3] == "--yes")) && arguments[1] == "remove")
        co_return removeRemote(arguments[2], count == 4);
    if (command == "remote" && count >= 2 && arguments[1] == "add") {
        std::vector<std::string> options(arguments.begin() + 2, arguments.end());
        co_return co_await addRemote(std::move(options));
    }
    const std::vector<std::string> options(arguments.begin() + (count > 0 ? 1 : 0), arguments.end());
    const auto given = [&](const char* option) { return std::ranges::count(options, option) == 1; };
    if (command == "check" || command == "sync") {
        const bool yes = command == "sync" && given("--yes");
        const bool notifies = command == "sync" && given("--notify");
        const bool allowsMassDeletion = given("--allow-mass-delete");
        if (options.size()
            != static_cast<std::size_t>(yes) + static_cast<std::size_t>(notifies)
                + static_cast<std::size_t>(allowsMassDeletion))
            co_return usageError("");
        m_model.setMassDeletionAllowed(allowsMassDeletion);
        // Two awaits in one conditional expression both run with GCC 12.
        if (command == "check")
            co_return exitStatusOf(co_await check());
        const FlowOutcome outcome = co_await synchronize(yes);
        if (notifies)
            notify(outcome);
        co_return exitStatusOf(outcome);
    }
    if (command == "schedule")
        co_return runScheduleCommand(options, m_model, m_scheduling, m_out, m_err);
    if (command == "watch" && count == 3 && arguments[1] == "--at-most") {
        if (const auto interval = SyncSchedule::intervalNamed(arguments[2]))
            co_return co_await watch(*interval);
    }
    if (command == "versions" && count == 1)
        co_return co_await listKeptVersions();
    if (command == "versions" && count == 3 && arguments[1] == "keep")
        co_return keepVersions(arguments[2]);
    if (command == "versions" && count == 3 && arguments[1] == "show")
        co_return co_await showKeptVersions(arguments[2]);
    if (command == "restore" && count >= 2) {
        std::vector<std::string> restoreOptions(arguments.begin() + 1, arguments.end());
        co_return co_await restore(std::move(restoreOptions));
    }
    if (command == "index" && count == 1)
        co_return co_await index();
    co_return usageError("");
}

std::optional<DestinationProfile> ModelCommands::remoteNamed(const std::string& name)
{
    std::vector<DestinationProfile> named;
    std::ranges::copy_if(m_model.remoteDestinations(), std::back_inserter(named),
        [&](const DestinationProfile& profile) { return profile.name == name; });
    if (named.size() == 1)
        return named.front();
    m_err << (named.empty() ? "No saved remote location is named " : "Several saved remote locations are named ")
          << name << ". See: vellora-sync-cli remote list\n";
    return std::nullopt;
}

int ModelCommands::chooseRemote(const std::string& name)
{
    const auto profile = remoteNamed(name);
    if (!profile)
        return failed;
    if (!m_model.selectDestination(*profile))
        return failedToSave();
    m_out << "Destination: " << describe(m_model.configuration().destination) << '\n';
    return completed;
}

int ModelCommands::listRemotes()
{
    for (const DestinationProfile& profile : m_model.remoteDestinations()) {
        const bool current = profile.id == m_model.configuration().destination.id;
        m_out << (current ? "* " : "  ") << profile.name << " \u00B7 " << profile.user.value_or("") << '@'
              << profile.host.value_or("") << ':' << profile.effectivePort() << " \u00B7 " << profile.path << '\n';
    }
    return completed;
}

int ModelCommands::removeRemote(const std::string& name, bool confirmed)
{
    const auto profile = remoteNamed(name);
    if (!profile)
        return failed;
    if (!confirmed && m_ask("Remove the remote location " + name + "? [y/N] ", false) != "y") {
        m_out << "Nothing removed.\n";
        return stoppedOrUsage;
    }
    if (!m_model.removeRemoteDestination(profile->id))
        return failedToSave();
    m_out << "Removed " << name << ". The server and the SSH key are not touched.\n";
    return completed;
}

int ModelCommands::failedToSave()
{
    m_err << m_model.errorMessage().value_or("The change could not be saved.") << '\n';
    return failed;
}

int ModelCommands::usageError(const std::string& problem)
{
    if (!problem.empty())
        m_err << problem << '\n';
    m_err << usage;
    return stoppedOrUsage;
}

QCoro::Task<int> ModelCommands::status()
{
    const SyncConfiguration& configuration = m_model.configuration();
    m_out << "Source: " << (configuration.sourcePath.empty() ? "none" : configuration.sourcePath) << '\n';
    m_out << "Destination: " << describe(configuration.destination);
    if (const auto fileSystem = m_model.destinationFileSystemText())
        m_out << " \u00B7 " << *fileSystem;
    m_out << '\n';
    if (const auto history = syncHistoryText(m_model.destinationHistory(), secondsSinceEpoch(), plainCount))
        m_out << *history << '\n';
    if (!m_model.remoteDestinations().empty()) {
        m_out << "Saved remote locations:\n";
        listRemotes();
    }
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

int ModelCommands::source(const std::string& folder)
{
    if (!std::filesystem::is_directory(folder))
        return usageError("No such folder: " + folder + ".");
    if (!m_model.chooseSource(absoluteFolder(folder)))
        return failedToSave();
    m_out << "Source: " << m_model.configuration().sourcePath << '\n';
    return completed;
}

int ModelCommands::followDrive()
{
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

int ModelCommands::destination(const std::string& folder)
{
    if (!std::filesystem::is_directory(folder))
        return usageError("No such folder: " + folder + ".");
    if (!m_model.chooseLocalDestination(absoluteFolder(folder)))
        return failedToSave();
    m_out << "Destination: " << describe(m_model.configuration().destination) << '\n';
    return completed;
}

QCoro::Task<int> ModelCommands::addRemote(std::vector<std::string> options)
{
    std::map<std::string, std::string> values;
    for (std::size_t index = 0; index < options.size(); index += 2) {
        const std::string& option = options[index];
        if (index + 1 == options.size()
            || (option != "--name" && option != "--host" && option != "--user" && option != "--folder"
                && option != "--port"))
            co_return usageError("Unknown or incomplete option: " + option);
        values[option] = options[index + 1];
    }
    for (const char* required : {"--name", "--host", "--user", "--folder"})
        if (values[required].empty())
            co_return usageError(std::string("Missing ") + required);
    std::optional<std::int64_t> port;
    if (!values["--port"].empty()) {
        const std::string& text = values["--port"];
        if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
            co_return usageError("The port must be a number from 1 to 65535.");
        port = std::stoll(text);
    }
    std::string folder = values["--folder"];
    if (!folder.ends_with('/'))
        folder += '/';
    const DestinationProfile profile{.id = Uuid::generate(),
        .name = values["--name"],
        .kind = DestinationKind::remote,
        .user = values["--user"],
        .host = values["--host"],
        .port = port,
        .path = folder};
    const std::string password = m_ask("Password for " + values["--user"] + "@" + values["--host"] + ": ", true);
    try {
        co_await m_model.connectRemoteLocation(profile, password);
    } catch (const RemoteLocationSetupService::SetupError& error) {
        m_err << error.message() << '\n';
        co_return error.errorCase() == RemoteLocationSetupService::SetupError::Case::pairingStopped ? stoppedOrUsage
                                                                                                    : failed;
    } catch (const std::exception& error) {
        m_err << error.what() << '\n';
        co_return failed;
    }
    m_out << "Destination: " << describe(m_model.configuration().destination) << '\n';
    co_return completed;
}

std::optional<FlowOutcome> ModelCommands::refusesCheck()
{
    if (m_model.canCheck())
        return std::nullopt;
    std::string reason;
    if (m_model.configuration().sourcePath.empty())
        reason = "Choose a source folder first: vellora-sync-cli source <folder>";
    else if (m_model.configuration().destination == DestinationProfile::defaultDestination())
        reason = "Choose a destination first: vellora-sync-cli destination <folder>";
    else
        reason = m_model.localRsyncStatusText();
    m_err << reason << '\n';
    return FlowOutcome{FlowOutcome::Kind::notStarted, "Check not started", reason};
}

QCoro::Task<FlowOutcome> ModelCommands::runFlow(void (SyncViewModel::*start)())
{
    const auto printer = QObject::connect(
        &m_model, &SyncViewModel::progressLinesAppended, &m_model, [this](qsizetype first, qsizetype count) {
            const auto& lines = m_model.progressLines();
            for (auto index = first; index < first + count; ++index)
                m_out << lines[static_cast<std::size_t>(index)] << '\n';
            if (m_showsCounter)
                printCounter();
            m_out.flush();
        });
    // Listened for before the start, so an end that comes at once is not missed.
    bool finished = false;
    const auto ending
        = QObject::connect(&m_model, &SyncViewModel::operationFinished, &m_model, [&finished] { finished = true; });
    const auto lastLines = m_model.progressLines().size();
    (m_model.*start)();
    if (m_model.isBusy() || finished) {
        // Lines a flow writes as it starts come before the first batch.
        for (auto index = lastLines; index < m_model.progressLines().size(); ++index)
            m_out << m_model.progressLines()[index] << '\n';
        if (!finished)
            co_await qCoro(&m_model, &SyncViewModel::operationFinished);
    } else if (const auto& message = m_model.errorMessage()) {
        m_err << *message << '\n';
        if (m_model.driveRelocation())
            m_err << "To use it: vellora-sync-cli destination --follow-drive\n";
    }
    QObject::disconnect(ending);
    QObject::disconnect(printer);
    co_return m_model.outcome().value_or(FlowOutcome{FlowOutcome::Kind::failed, "Not started", ""});
}

// After each batch of lines, so the counter follows the items it counts.
void ModelCommands::printCounter()
{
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

QCoro::Task<FlowOutcome> ModelCommands::check()
{
    co_await m_model.refreshLocalRsyncStatus();
    if (auto refusal = refusesCheck())
        co_return *refusal;
    const FlowOutcome outcome = co_await runFlow(&SyncViewModel::startCheck);
    if (outcome.kind != FlowOutcome::Kind::completed)
        co_return outcome;
    printSummary(summaryRows(m_model.preview().summary(), std::nullopt, SummaryWording::preview, plainCount,
        m_model.transferSize().bytesToWrite, m_model.keptVersionsNote(SummaryWording::preview)));
    for (const std::string& notice :
        previewNotices(m_model.lookAlikeNames(), m_model.onlineOnlyModifiedFileCount(), plainCount))
        m_out << notice << '\n';
    co_return outcome;
}

QCoro::Task<FlowOutcome> ModelCommands::synchronize(bool confirmed)
{
    const FlowOutcome checked = co_await check();
    if (checked.kind == FlowOutcome::Kind::notStarted)
        co_return FlowOutcome{FlowOutcome::Kind::notStarted, "Synchronization not started", checked.detail};
    if (checked.kind != FlowOutcome::Kind::completed)
        co_return checked;
    m_out << m_model.syncConfirmationMessage() << '\n';
    if (m_model.massDeletion()) {
        if (auto refusal = refusesMassDeletion(confirmed))
            co_return *refusal;
    } else if (!confirmed) {
        const std::string answer = m_ask("Start synchronization? [y/N] ", false);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            m_out << "Synchronization not started.\n";
            co_return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started", "It was not confirmed."};
        }
    }
    m_showsCounter = true;
    const FlowOutcome outcome = co_await runFlow(&SyncViewModel::startSynchronization);
    m_showsCounter = false;
    if (outcome.kind == FlowOutcome::Kind::notStarted)
        co_return outcome;
    printSummary(summaryRows(m_model.syncCompletedSummary(), m_model.libraryIndexSyncSummary(),
        SummaryWording::completed, plainCount, std::nullopt, m_model.keptVersionsNote(SummaryWording::completed)));
    // The summary follows the log, so what went wrong is said again as the last line.
    if (outcome.kind == FlowOutcome::Kind::failed)
        m_out << outcome.detail << '\n';
    else if (outcome.kind == FlowOutcome::Kind::completedWithSomethingLeft)
        m_out << outcome.title << ": " << outcome.detail << '\n';
    co_return outcome;
}

int ModelCommands::exitStatusOf(const FlowOutcome& outcome)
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
    return failed;
}

void ModelCommands::notify(const FlowOutcome& outcome) const
{
    DesktopNotifier::waitForDelivery(
        DesktopNotifier::notify(
            QString::fromStdString(outcome.titleNaming(destinationTitle(m_model.configuration().destination))),
            QString::fromStdString(outcome.detail),
            outcome.kind == FlowOutcome::Kind::completed ? DesktopNotifier::Urgency::normal
                                                         : DesktopNotifier::Urgency::critical),
        2000);
}

QCoro::Task<int> ModelCommands::watch(SyncSchedule::Interval interval)
{
    const DestinationProfile& destination = m_model.configuration().destination;
    if (destination.kind != DestinationKind::local || destination.path.empty()) {
        m_err << "Only a local destination has a drive to wait for: vellora-sync-cli destination <folder>\n";
        co_return failed;
    }
    m_out << "Waiting for the drive of " << destination.path << " to be connected.\n";
    bool wasAvailable = false;
    std::optional<std::int64_t> seenRevision;
    for (;; co_await QCoro::sleepFor(std::chrono::milliseconds(500))) {
        // The model follows the mount table; each change of it is looked at once.
        if (seenRevision == m_model.localVolumeRevision())
            continue;
        seenRevision = m_model.localVolumeRevision();
        // The drive is known by its identity, so it is followed to wherever it is mounted.
        if (const auto relocation = m_model.driveRelocation(); relocation && m_model.followDrive())
            m_out << "Drive " << relocation->volume.driveName() << " is now at " << relocation->volume.mountPoint
                  << "; following it.\n";
        // The remembered file system, not the path: another drive mounted there is not it.
        const bool available = m_model.isDestinationAvailable();
        if (available && !wasAvailable) {
            const DestinationHistory history = m_model.destinationHistory();
            const std::int64_t last
                = std::max(history.lastVerified ? history.lastVerified->time : 0, history.unverifiedSince.value_or(0));
            if (secondsSinceEpoch() - last >= SyncSchedule::secondsOf(interval)) {
                const FlowOutcome outcome = co_await synchronize(true);
                notify(outcome);
            } else {
                m_out << "The drive is connected; it was synchronized less than " << SyncSchedule::periodOf(interval)
                      << " ago.\n";
            }
        }
        // The journal shows each line as it comes.
        m_out.flush();
        wasAvailable = available;
    }
}

std::optional<FlowOutcome> ModelCommands::refusesMassDeletion(bool confirmed)
{
    if (m_model.massDeletionAllowed())
        return std::nullopt;
    const std::string warning = m_model.massDeletion()->warning();
    if (confirmed) {
        m_err << "Synchronization not started: " << warning << " To allow it, run again with --allow-mass-delete.\n";
        return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started",
            warning + " To allow it, run: vellora-sync-cli sync --allow-mass-delete"};
    }
    if (m_ask("Type \"delete\" to start this synchronization: ", false) != "delete") {
        m_out << "Synchronization not started.\n";
        return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started", warning};
    }
    m_model.setMassDeletionAllowed(true);
    return std::nullopt;
}

QCoro::Task<int> ModelCommands::listKeptVersions()
{
    if (m_model.configuration().destination == DestinationProfile::defaultDestination()) {
        m_err << "Choose a destination first: vellora-sync-cli destination <folder>\n";
        co_return failed;
    }
    std::vector<KeptVersions::Run> runs;
    try {
        runs = co_await m_model.readKeptVersions();
    } catch (const std::exception& error) {
        m_err << FlowError::from(std::current_exception()).message << '\n';
        co_return failed;
    }
    m_out << m_model.keptVersionsPolicy() << '\n';
    if (runs.empty())
        m_out << "The destination keeps no files of earlier synchronizations.\n";
    for (const KeptVersions::Run& run : runs)
        m_out << run.name << " \u00B7 " << run.fileCount << (run.fileCount == 1 ? " file" : " files") << " \u00B7 "
              << formatByteCount(run.bytes) << '\n';
    co_return completed;
}

QCoro::Task<std::optional<KeptVersions::Run>> ModelCommands::keptRun(const std::string& name)
{
    std::vector<KeptVersions::Run> runs;
    try {
        runs = co_await m_model.readKeptVersions();
    } catch (const std::exception&) {
        m_err << FlowError::from(std::current_exception()).message << '\n';
        co_return std::nullopt;
    }
    const auto found = std::ranges::find(runs, name, &KeptVersions::Run::name);
    if (found == runs.end()) {
        m_err << "The destination keeps nothing of a synchronization named " << name
              << ". See: vellora-sync-cli versions\n";
        co_return std::nullopt;
    }
    co_return *found;
}

QCoro::Task<int> ModelCommands::showKeptVersions(const std::string& name)
{
    const auto run = co_await keptRun(name);
    if (!run)
        co_return failed;
    for (const std::string& file : run->files)
        m_out << file << '\n';
    co_return completed;
}

QCoro::Task<int> ModelCommands::restore(std::vector<std::string> options)
{
    const std::string name = options.front();
    std::vector<std::string> paths;
    std::string toFolder = m_model.configuration().sourcePath;
    bool overwrite = false;
    bool confirmed = false;
    for (std::size_t index = 1; index < options.size(); ++index) {
        if (options[index] == "--overwrite")
            overwrite = true;
        else if (options[index] == "--yes")
            confirmed = true;
        else if (options[index] == "--to" && index + 1 < options.size())
            toFolder = absoluteFolder(options[++index]);
        else if (options[index].starts_with("--"))
            co_return usageError("Unknown or incomplete option: " + options[index]);
        else
            paths.push_back(options[index]);
    }
    if (toFolder.empty() || !std::filesystem::is_directory(toFolder))
        co_return usageError(toFolder.empty() ? "Choose a source folder first, or give --to <folder>."
                                              : "No such folder: " + toFolder + ".");
    const auto run = co_await keptRun(name);
    if (!run)
        co_return failed;
    try {
        const auto planned = co_await m_model.restoreKeptVersions(name, paths, toFolder, overwrite, true);
        for (const std::string& file : planned)
            m_out << file << '\n';
        if (planned.empty()) {
            m_out << "Nothing to restore: " << (overwrite ? "" : "every file is already in ") << toFolder << '\n';
            co_return completed;
        }
        const std::string question = "Restore " + std::to_string(planned.size())
            + (planned.size() == 1 ? " file" : " files") + " into " + toFolder + "? [y/N] ";
        if (!confirmed && m_ask(question, false) != "y") {
            m_out << "Nothing restored.\n";
            co_return stoppedOrUsage;
        }
        const auto restored = co_await m_model.restoreKeptVersions(name, paths, toFolder, overwrite, false);
        m_out << "Restored " << restored.size() << (restored.size() == 1 ? " file" : " files") << " into " << toFolder
              << '\n';
        co_return completed;
    } catch (const std::exception&) {
        m_err << FlowError::from(std::current_exception()).message << '\n';
        co_return failed;
    }
}

int ModelCommands::keepVersions(const std::string& days)
{
    std::int64_t value = 0;
    const bool off = days == "off";
    if (!off
        && (days.empty() || days.size() > 5 || days.find_first_not_of("0123456789") != std::string::npos
            || (value = std::stoll(days)) < KeptVersions::fewestDays))
        return usageError("Keep them for " + std::to_string(KeptVersions::fewestDays) + " days or more, or off.");
    if (!m_model.setKeptVersionDays(value))
        return failedToSave();
    m_out << m_model.keptVersionsPolicy() << '\n';
    return completed;
}

QCoro::Task<int> ModelCommands::index()
{
    if (m_model.configuration().sourcePath.empty()) {
        m_err << "Choose a source folder first: vellora-sync-cli source <folder>\n";
        co_return failed;
    }
    const auto titles
        = QObject::connect(&m_model, &SyncViewModel::fieldChanged, &m_model, [this](SyncViewModel::Field field) {
              if (field == SyncViewModel::Field::progressTitle && m_model.isIndexingSource())
                  m_err << m_model.progressTitle() << '\n';
          });
    const FlowOutcome outcome = co_await runFlow(&SyncViewModel::createSourceIndex);
    QObject::disconnect(titles);
    co_return exitStatusOf(outcome);
}

} // namespace vellora::cli

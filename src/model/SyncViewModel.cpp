/*
 * Keeps the window's state on the main thread and frames each background run. A flow is first
 * checked by refusesConfiguration and refusesConcurrentRun; beginRun then opens the progress sheet
 * and creates the event queue, which a timer drains into this object's own event handlers.
 * finishRun drains what is left, clears the running flag and releases the locks. The can… methods
 * derive from the same fields which commands the window may offer.
 */
#include "SyncViewModel.h"

#include "RunEventQueue.h"
#include "SyncViewModelTexts.h"
#include "config/DestinationTitle.h"
#include "platform/drives/MountTableMonitor.h"
#include "sync/DestinationSettings.h"
#include "sync/RunTexts.h"

#include <chrono>

namespace vellora {

SyncViewModel::SyncViewModel(SyncViewModelServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_settings(m_services.settingsStores())
{
    // A copy, so that the update of the settings below cannot change the profile while the lambdas
    // still compare with it.
    const DestinationProfile destination = configuration().destination;
    const auto isListed = [&](const std::vector<DestinationProfile>& saved) {
        return std::any_of(
            saved.begin(), saved.end(), [&](const auto& profile) { return profile.id == destination.id; });
    };
    std::optional<SettingsSave> registration;
    if (destination.kind == DestinationKind::remote && !isListed(remoteDestinations())) {
        registration = m_settings.updateRemoteDestinations([&](std::vector<DestinationProfile>& saved) {
            // Looked up again in the list the update hands over, which may differ from the one
            // read before; the profile is then not added twice.
            if (!isListed(saved))
                saved.push_back(destination);
        });
    }
    resetRemoteRsyncStatus();
    localVolumesDidChange();
    if (registration)
        reportSave(*registration);

    // Qt's default coarse timer may be off by about 5 percent; the precise one keeps to the
    // millisecond. The timer is only set up here and runs from beginRun to finishRun.
    m_eventFlushTimer.setTimerType(Qt::PreciseTimer);
    m_eventFlushTimer.setInterval(std::chrono::milliseconds(50));
    connect(&m_eventFlushTimer, &QTimer::timeout, this, &SyncViewModel::takeRunEvents);
    if (m_services.watchesVolumes) {
        auto* monitor = new MountTableMonitor(this);
        connect(monitor, &MountTableMonitor::mountTableChanged, this, &SyncViewModel::localVolumesDidChange);
    }
    watchSettings();
}

// Running work is told to end; its flow then finds the model gone and touches nothing.
SyncViewModel::~SyncViewModel()
{
    if (m_activeRun)
        m_activeRun->request_stop();
    if (m_remoteRefresh)
        m_remoteRefresh->request_stop();
    stopPairing();
}

void SyncViewModel::setShowSyncConfirmation(bool shown)
{
    assign(m_showSyncConfirmation, shown, Field::showSyncConfirmation);
}

void SyncViewModel::setShowProgress(bool shown)
{
    assign(m_showProgress, shown, Field::showProgress);
}

bool SyncViewModel::canCreateSourceIndex() const
{
    return !isBusy() && !configuration().sourcePath.empty();
}

bool SyncViewModel::canCheck() const
{
    // The default destination is only a placeholder, so a check needs another one to have been
    // chosen.
    return !isBusy() && m_localRsyncStatus.status == LocalRsyncStatus::Case::available
        && !configuration().sourcePath.empty()
        && configuration().destination != DestinationProfile::defaultDestination();
}

bool SyncViewModel::canStartSynchronization() const
{
    // A finished phase lasts until the next check, so requiring idle lets one check lead to one
    // synchronization at most.
    return !isBusy() && m_localRsyncStatus.status == LocalRsyncStatus::Case::available && hasChecked()
        && m_syncPhase == SyncOperationPhase::idle;
}

std::string SyncViewModel::sourceIndexStatusText() const
{
    return SyncViewModelTexts::sourceIndexStatusText(
        m_isIndexingSource, m_progressTitle, m_sourceIndexSummary ? m_sourceIndexSummary : m_sourceIndexOnDisk);
}

std::string SyncViewModel::localRsyncStatusText() const
{
    return m_localRsyncStatus.text();
}

bool SyncViewModel::localRsyncStatusIsProblem() const
{
    return m_localRsyncStatus.isProblem();
}

std::optional<std::string> SyncViewModel::remoteRsyncStatusText() const
{
    return m_remoteRsyncStatus.text();
}

bool SyncViewModel::remoteRsyncStatusIsFailure() const
{
    return m_remoteRsyncStatus.status == RemoteRsyncStatus::Case::failed;
}

std::string SyncViewModel::remoteRsyncStatusHelp() const
{
    return m_remoteRsyncStatus.help();
}

std::optional<std::string> SyncViewModel::syncProgressText() const
{
    return SyncViewModelTexts::syncProgressText(m_syncPhase, m_mirrorProgress);
}

std::optional<SyncSummary> SyncViewModel::completedSyncSummary() const
{
    // While a run is under way its counts are partial, so no summary is given until the phase is a
    // finished one.
    if (!isFinished(m_syncPhase))
        return std::nullopt;
    return m_mirrorProgress.completedSummary;
}

std::optional<LibraryIndexSyncSummary> SyncViewModel::completedLibraryIndexSummary() const
{
    if (!isFinished(m_syncPhase))
        return std::nullopt;
    return m_libraryIndexSyncSummary;
}

std::string SyncViewModel::syncConfirmationAction() const
{
    return SyncViewModelTexts::syncConfirmationAction(preview().summary());
}

std::string SyncViewModel::syncConfirmationQuestion() const
{
    const auto fileSystem = destinationFileSystemText();
    // With a known file system the title gets a suffix: Music becomes Music · exFAT drive.
    return SyncViewModelTexts::syncConfirmationQuestion(preview().summary(), transferSize().bytesToWrite,
        destinationTitle(configuration().destination) + (fileSystem ? " \u00B7 " + *fileSystem : ""));
}

std::string SyncViewModel::syncConfirmationMessage(const SyncRequest& request) const
{
    return RunTexts::syncConfirmationMessage(preview(), massDeletion(),
        keptUntilOf(configuration().destination, m_services.runs.clock()), damagedSources(),
        request.copiesDamagedSources);
}

std::shared_ptr<SyncEngine> SyncViewModel::makeEngine(
    const SyncConfiguration& configuration, std::stop_token stop) const
{
    return std::make_shared<SyncEngine>(
        configuration, m_services.runs.rsyncExecutable, m_services.runs.rsyncVersionRecord, std::move(stop));
}

void SyncViewModel::stop()
{
    if (!isBusy())
        return;
    // The flags are tested in turn; since isBusy() held, a check is what remains when none of
    // these four is set.
    setProgressTitle(m_isIndexingSource ? "Stopping library scan\u2026"
            : m_isSyncing               ? "Stopping synchronization\u2026"
            : m_isVerifyingContents     ? "Stopping verification\u2026"
            : m_isRestoringSources      ? "Stopping restore\u2026"
                                        : "Stopping check\u2026");
    // This only asks the run to end. The model stays busy, and the locks stay held, until
    // finishRun.
    if (m_activeRun)
        m_activeRun->request_stop();
}

bool SyncViewModel::refusesConfiguration()
{
    std::optional<std::string> refusal;
    // The validation runs inside changeSettings because it may also store the volume of a folder
    // chosen earlier, and the fields changed that way must be announced. The refusal leaves the
    // lambda through the captured variable.
    changeSettings([&](SettingsSession& settings) {
        refusal = settings.runRefusal(m_services.runs.configurationValidator);
        return SettingsSave{.saved = true};
    });
    if (refusal)
        setErrorMessage(refusal);
    return refusal.has_value();
}

bool SyncViewModel::refusesConcurrentRun(RunLocks::Claim claim)
{
    auto claimed = RunLocks::claim(m_services.configurationStore.settings().folder(), configuration(), claim);
    if (auto* locks = std::get_if<RunLocks>(&claimed)) {
        // Held as a member so that the locks outlive this call; finishRun gives them up.
        m_runLocks = std::move(*locks);
        return false;
    }
    setErrorMessage(RunLocks::refusal(std::get<RunLocks::Held>(claimed)));
    return true;
}

void SyncViewModel::refuseToStart(const std::string& flow)
{
    // The detail is taken from the error message, so the refusal has to be set before this call. A
    // flow named Check ends as "Check not started".
    m_outcome = FlowOutcome{FlowOutcome::Kind::notStarted, flow + " not started", m_errorMessage.value_or("")};
}

std::shared_ptr<RunEvents> SyncViewModel::beginRun(const std::string& title)
{
    replaceProgressLines({});
    setProgressTitle(title);
    setShowProgress(true);
    // The destination is copied so that the run's events can be matched to the one it started
    // with, even if the configuration changes later.
    m_runDestination = configuration().destination;
    // Cleared first, so a run to a local destination does not carry the request of an earlier run
    // to a server.
    m_runRemoteRequest.reset();
    if (m_runDestination.kind == DestinationKind::remote)
        m_runRemoteRequest = beginRemoteStatusRequest(m_runDestination);
    m_runEvents = std::make_shared<RunEventQueue>();
    m_eventFlushTimer.start();
    return m_runEvents;
}

RunServices SyncViewModel::runServices() const
{
    return m_services.runs;
}

void SyncViewModel::takeRunEvents()
{
    // Outside a run there is no queue, and the call does nothing.
    if (m_runEvents)
        m_runEvents->drainInto(*this);
}

void SyncViewModel::finishRun(bool& running, Field field)
{
    m_eventFlushTimer.stop();
    // The last drain catches events sent since the timer's last tick. It must come before the
    // queue is dropped, or they would be lost, and before the flag is cleared, so the fields are
    // up to date when the window sees the run end.
    takeRunEvents();
    m_runEvents.reset();
    m_activeRun.reset();
    assign(running, false, field);
    m_runLocks.reset();
    // Emitted last, so that listeners find the flag cleared and the locks released.
    emit operationFinished();
}

void SyncViewModel::takeOutcome(const FlowOutcome& outcome)
{
    m_outcome = outcome;
    setProgressTitle(outcome.title);
    // Any outcome but a failure also clears an error message left from before.
    setErrorMessage(outcome.kind == FlowOutcome::Kind::failed ? std::optional(outcome.detail) : std::nullopt);
}

} // namespace vellora

/*
 * Keeps the rsync status of this computer and of the selected server, reading both in the
 * background. Each remote request gets a fresh id, and an answer is applied only if that id and
 * the destination are still current. A newer refresh also stops the one before it.
 */
#include "SyncViewModel.h"
#include "platform/tasks/BackgroundWork.h"
#include "sync/FlowError.h"

namespace vellora {

void SyncViewModel::resetRemoteRsyncStatus()
{
    // A new id makes answers still under way outdated, even when the destination stays the same.
    m_remoteStatusRequestID = Uuid::generate();
    const DestinationProfile& destination = configuration().destination;
    assign(m_remoteRsyncStatus,
        destination.kind == DestinationKind::remote ? RemoteRsyncStatus::checking(destination.name)
                                                    : RemoteRsyncStatus::notApplicable(),
        Field::remoteRsyncStatus);
}

QCoro::Task<> SyncViewModel::refreshLocalRsyncStatus()
{
    // The engine is built here, from the present configuration, so the background work needs
    // nothing from the model. If the model is gone by the end, OwnerGone skips the assignment.
    auto read = [engine = makeEngine(configuration())] { return LocalRsyncStatus::readThrough(*engine); };
    try {
        const LocalRsyncStatus status = co_await inBackground(QPointer<QObject>(this), std::move(read));
        assign(m_localRsyncStatus, status, Field::localRsyncStatus);
    } catch (const OwnerGone&) {
    }
}

Uuid SyncViewModel::beginRemoteStatusRequest(const DestinationProfile& destination)
{
    m_remoteStatusRequestID = Uuid::generate();
    assign(m_remoteRsyncStatus, RemoteRsyncStatus::checking(destination.name), Field::remoteRsyncStatus);
    return m_remoteStatusRequestID;
}

bool SyncViewModel::isCurrentRemoteRequest(const Uuid& request, const Uuid& destinationID) const
{
    return m_remoteStatusRequestID == request && configuration().destination.id == destinationID;
}

void SyncViewModel::applyRemoteFailure(
    const std::string& message, const Uuid& request, const DestinationProfile& destination)
{
    if (isCurrentRemoteRequest(request, destination.id))
        assign(m_remoteRsyncStatus, RemoteRsyncStatus::failed(destination.name, message), Field::remoteRsyncStatus);
}

QCoro::Task<> SyncViewModel::refreshRemoteRsyncStatus()
{
    const QPointer<QObject> self(this);
    // A copy, because the settings may change while the server is asked, and the answer must be
    // matched with the destination it was asked about.
    const SyncConfiguration configuration = this->configuration();
    if (m_remoteRefresh)
        m_remoteRefresh->request_stop();
    m_remoteRefresh.reset();
    if (configuration.destination.kind != DestinationKind::remote) {
        resetRemoteRsyncStatus();
        co_return;
    }
    const Uuid request = beginRemoteStatusRequest(configuration.destination);
    const auto refresh = std::make_shared<std::stop_source>();
    // The pointer doubles as the identity of this refresh: once a later call replaces or resets
    // it, the comparisons below fail and this result is dropped.
    m_remoteRefresh = refresh;
    auto checkServer
        = [engine = makeEngine(configuration, refresh->get_token())] { return engine->validateRemoteRsync(); };
    try {
        const auto info = co_await inBackground(self, std::move(checkServer));
        const bool cancelled = m_remoteRefresh != refresh;
        if (info && !cancelled && isCurrentRemoteRequest(request, configuration.destination.id))
            assign(m_remoteRsyncStatus, RemoteRsyncStatus::available(configuration.destination.name, *info),
                Field::remoteRsyncStatus);
    } catch (const OwnerGone&) {
        // The model no longer exists, so this leaves before the member accesses below. The handler
        // must stay ahead of the general one, which reads m_remoteRefresh.
        co_return;
    } catch (...) {
        const FlowError error = FlowError::from(std::current_exception());
        if (!error.isCancellation && m_remoteRefresh == refresh)
            applyRemoteFailure(error.message, request, configuration.destination);
    }
    // Only the latest refresh clears the member. An older one would take away its successor's stop
    // source and make that result look cancelled.
    if (m_remoteRefresh == refresh)
        m_remoteRefresh.reset();
}

} // namespace vellora

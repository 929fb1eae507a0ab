// "watch": waits for the destination's drive and synchronizes it when it comes.
#include "Commands.h"
#include "platform/drives/MountTableMonitor.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <qcoro/qcorosignal.h>

namespace vellora::cli {

namespace {

/// The drive mounted where the destination's drive was, when it is another one.
std::optional<VolumeIdentity> otherDriveInPlace(const DestinationProfile& destination)
{
    if (!destination.volume)
        return std::nullopt;
    auto current = VolumeIdentity::ofFolder(destination.path);
    if (!current || current->mountPoint != destination.volume->mountPoint || current->isSameVolume(*destination.volume))
        return std::nullopt;
    return current;
}

} // namespace

QCoro::Task<int> Commands::runWatch(std::vector<std::string> arguments)
{
    if (arguments.size() == 2 && arguments[0] == "--at-most")
        if (const auto interval = SyncSchedule::intervalNamed(arguments[1])) {
            auto watching = watch(*interval);
            co_return co_await std::move(watching);
        }
    co_return usageError("");
}

QCoro::Task<int> Commands::watch(SyncSchedule::Interval interval)
{
    const DestinationProfile& destination = m_settings.configuration().destination;
    if (destination.kind != DestinationKind::local || destination.path.empty()) {
        m_err << "Only a local destination has a drive to wait for: vellora-sync-cli destination <folder>\n";
        co_return failed;
    }
    m_out << "Waiting for the drive of " << destination.path << " to be connected.\n";
    // Each change of the mount table is looked at once, also one that comes during a
    // synchronization.
    MountTableMonitor monitor;
    std::int64_t changes = 1;
    std::int64_t seenChanges = 0;
    QObject::connect(&monitor, &MountTableMonitor::mountTableChanged, &m_lifetime, [&changes] { ++changes; });
    bool wasAvailable = false;
    for (;;) {
        if (seenChanges == changes) {
            co_await qCoro(&monitor, &MountTableMonitor::mountTableChanged);
            continue;
        }
        seenChanges = changes;
        // Another process, or the last synchronization, may have changed the settings.
        m_settings.reload();
        // The drive is known by its identity, so it is followed to wherever it is mounted.
        if (const auto relocation = m_settings.driveRelocation();
            relocation && reportSave(m_settings.followDrive(*relocation)))
            m_out << "Drive " << relocation->volume.driveName() << " is now at " << relocation->volume.mountPoint
                  << "; following it.\n";
        // The remembered file system, not the path: another drive mounted there is not it.
        const bool available = m_services.runs.configurationValidator.isDestinationAvailable(destination);
        if (!available && wasAvailable)
            m_out << "The drive of " << destination.path << " was disconnected.\n";
        else if (const auto other = otherDriveInPlace(destination); !available && other)
            m_out << "The drive at " << other->mountPoint << " is not the destination's drive "
                  << destination.volume->driveName() << "; nothing is written to it.\n";
        if (available && !wasAvailable) {
            const DestinationHistory history = m_settings.destinationHistory();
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

} // namespace vellora::cli

/*
 * Turns each event of a run into a closure that repeats the call on another RunEvents, and stores
 * it until drainInto plays the closures back in the order they were pushed. The run's threads push
 * while the main thread drains, and the lock covers only the pending list.
 */
#include "RunEventQueue.h"

namespace vellora {

void RunEventQueue::push(Event event)
{
    const std::lock_guard guard(m_lock);
    m_pending.push_back(std::move(event));
}

void RunEventQueue::drainInto(RunEvents& target)
{
    {
        // Swapping keeps the lock short: the events then run unlocked, and one pushed meanwhile
        // waits for the next drain. Since m_draining is used outside the lock, only one thread may
        // drain.
        const std::lock_guard guard(m_lock);
        std::swap(m_pending, m_draining);
    }
    for (Event& event : m_draining)
        event(target);
    m_draining.clear();
}

void RunEventQueue::statusChanged(const std::string& status)
{
    push([status](RunEvents& target) { target.statusChanged(status); });
}

void RunEventQueue::logged(const std::vector<std::string>& lines)
{
    // The lines are captured by copy, because the caller's vector may be gone when the event is
    // played back.
    push([lines](RunEvents& target) { target.logged(lines); });
}

void RunEventQueue::stepStarted(SyncStage step)
{
    push([step](RunEvents& target) { target.stepStarted(step); });
}

void RunEventQueue::rsyncChecked(
    RsyncEnd end, const std::optional<RsyncVersionInfo>& info, const std::optional<std::string>& failure)
{
    push([end, info, failure](RunEvents& target) { target.rsyncChecked(end, info, failure); });
}

void RunEventQueue::destinationFileSystemFound(const FileSystemType& fileSystem)
{
    push([fileSystem](RunEvents& target) { target.destinationFileSystemFound(fileSystem); });
}

void RunEventQueue::mirrorProgressed(const MirrorProgress& progress)
{
    push([progress](RunEvents& target) { target.mirrorProgressed(progress); });
}

void RunEventQueue::comparisonProgressed(std::optional<double> fraction)
{
    push([fraction](RunEvents& target) { target.comparisonProgressed(fraction); });
}

void RunEventQueue::indexStepsChanged(const LibraryIndexSyncSummary& summary)
{
    push([summary](RunEvents& target) { target.indexStepsChanged(summary); });
}

void RunEventQueue::historyUpdated(const SettingsSave& save, const SyncHistory& history)
{
    push([save, history](RunEvents& target) { target.historyUpdated(save, history); });
}

} // namespace vellora

#include "EngineProcessState.h"

#include "platform/Cancelled.h"
#include "platform/processes/GroupReads.h"

#include <csignal>

namespace vellora {

RegisteredChild::RegisteredChild(ChildProcess child, EngineProcessState& state)
    : m_child(std::move(child))
    , m_state(state)
{
}

RegisteredChild::~RegisteredChild()
{
    // Runs before the member's destructor ends and reaps a child that is still there.
    m_state.clear();
}

int RegisteredChild::awaitExit()
{
    m_child.waitForExit();
    m_state.clear();
    return m_child.reap();
}

EngineProcessState::EngineProcessState(std::stop_token stop)
    : m_stop(std::move(stop))
    , m_terminatesForStop(m_stop, TerminatesForStop{this})
{
}

RegisteredChild EngineProcessState::launch(const std::string& executable, const std::vector<std::string>& arguments)
{
    const std::lock_guard guard(m_lock);
    if (m_stop.stop_requested())
        throw Cancelled();
    ChildProcess child = ChildProcess::start(executable, arguments);
    m_process = child.pid();
    return RegisteredChild(std::move(child), *this);
}

void EngineProcessState::clear()
{
    const std::lock_guard guard(m_lock);
    m_process.reset();
}

void EngineProcessState::terminateRunning()
{
    const std::lock_guard guard(m_lock);
    // Signalled under the lock: the child is cleared before it is reaped, so its process
    // identifier cannot have been reused by another process here.
    if (m_process)
        ChildProcess::signalGroup(*m_process, SIGTERM);
}

std::int64_t EngineProcessState::bytesReadByRunningChild()
{
    std::lock_guard guard(m_lock);
    return m_process ? bytesReadByGroup(*m_process) : 0;
}

} // namespace vellora

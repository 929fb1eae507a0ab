// How the commands await a run: shared by the files of the commands that start one.
#pragma once

#include "Commands.h"
#include "TerminalEvents.h"
#include "platform/tasks/BackgroundWork.h"

namespace vellora::cli {

template <typename RunType> auto Commands::awaitRun(std::shared_ptr<RunType> run) -> QCoro::Task<decltype(run->run())>
{
    m_running = run->stopSource();
    auto work = [run] { return run->run(); };
    auto result = co_await inBackground(QPointer<QObject>(&m_lifetime), std::move(work));
    m_running.reset();
    m_runLocks.reset();
    co_return result;
}

} // namespace vellora::cli

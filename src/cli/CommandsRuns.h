// How the commands await a run: shared by the files of the commands that start one.
#pragma once

#include "Commands.h"
#include "TerminalEvents.h"
#include "platform/tasks/BackgroundWork.h"
#include "sync/FlowError.h"

namespace vellora::cli {

template <typename RunType> auto Commands::awaitRun(std::shared_ptr<RunType> run) -> QCoro::Task<decltype(run->run())>
{
    // Set before the work starts, so stop() can reach the run from its beginning.
    m_running = run->stopSource();
    // The lambda shares ownership of the run, keeping it alive on the background thread.
    auto work = [run] { return run->run(); };
    auto result = co_await inBackground(QPointer<QObject>(&m_lifetime), std::move(work));
    m_running.reset();
    // Locks taken for this run are released only once its result is back.
    m_runLocks.reset();
    co_return result;
}

template <typename Work>
auto Commands::withEngine(Work work) -> QCoro::Task<std::optional<std::invoke_result_t<Work, SyncEngine&>>>
{
    // The job owns its engine, built from the settings as they are now.
    auto job = [engine = std::make_shared<SyncEngine>(
                    m_settings.configuration(), m_services.runs.rsyncExecutable, m_services.runs.rsyncVersionRecord),
                   work = std::move(work)] { return work(*engine); };
    try {
        co_return co_await inBackground(QPointer<QObject>(&m_lifetime), std::move(job));
    } catch (const OwnerGone&) {
        // The commands are gone in this case, so m_err must not be touched; this handler has to
        // come before the general one.
        throw;
    } catch (...) {
        m_err << FlowError::from(std::current_exception()).message << '\n';
        co_return std::nullopt;
    }
}

} // namespace vellora::cli

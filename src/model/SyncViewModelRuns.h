// How the model awaits a run: shared by the files of its flows.
#pragma once

#include "SyncViewModel.h"
#include "platform/tasks/BackgroundWork.h"

namespace vellora {

template <typename RunType>
auto SyncViewModel::awaitRun(std::shared_ptr<RunType> run) -> QCoro::Task<std::optional<decltype(run->run())>>
{
    m_activeRun = run->stopSource();
    auto work = [run] { return run->run(); };
    std::optional<decltype(run->run())> result;
    try {
        result = co_await inBackground(QPointer<QObject>(this), std::move(work));
    } catch (const OwnerGone&) {
        co_return std::nullopt;
    }
    takeRunEvents();
    co_return result;
}

} // namespace vellora

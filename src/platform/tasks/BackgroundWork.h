#pragma once

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <exception>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <type_traits>
#include <utility>
#include <variant>

namespace vellora {

/// Thrown into a coroutine that resumes after the object it belongs to is gone; it ends
/// without touching it.
struct OwnerGone { };

/// Blocking work (children, disk reads) gets threads of its own, so that a long rsync run never
/// holds back a version read or the index scanner.
QThreadPool& backgroundThreads();

/// Waits for `future`, resumed from the event loop even when the future is already finished,
/// which QCoro would otherwise resume at once, inline.
inline QCoro::Task<> fromEventLoop(QFuture<void> future)
{
    co_await future;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

/// Name the work before awaiting it: GCC 12 destroys a lambda written inside a co_await
/// expression twice.
///
/// Runs `work` on a background thread and resumes the awaiting flow on its own thread with the
/// result, or with the exception the work threw. Throws OwnerGone when `owner` has been
/// destroyed meanwhile, so every coroutine may use its members after each await.
///
/// The flow always resumes from the event loop, never inline: an await of work that was
/// already done would otherwise go on at once, before what the work posted to the main thread
/// (progress titles) and before the caller that started the flow could wait for its end.
template <typename Owner, typename Work>
auto inBackground(QPointer<Owner> owner, Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    struct Outcome {
        std::variant<std::monostate, Value> value;
        std::exception_ptr error;
    };
    // The outcome is moved out, never copied: a result of a hundred thousand entries (a
    // preview's file sizes) would otherwise be copied, and the copies freed, on the main thread.
    auto outcome = std::make_shared<Outcome>();
    auto job = [work = std::move(work), outcome]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome->value.template emplace<1>();
            } else {
                outcome->value.template emplace<1>(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    QFuture<void> running = QtConcurrent::run(&backgroundThreads(), std::move(job));
    co_await fromEventLoop(std::move(running));
    if (!owner)
        throw OwnerGone{};
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(std::get<1>(outcome->value));
}

} // namespace vellora

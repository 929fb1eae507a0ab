/*
 * Empties a child's output pipe on a thread of its own, passing each piece through the decoder and
 * the shared RsyncOutputState to the line handler. The thread ends at the end of the pipe, on a
 * failed poll or read, or when abandon() writes to a second, private pipe that it polls alongside.
 * m_reachedEnd is shared under m_lock, whereas m_failure has no lock and may be read only after
 * the join.
 */
#include "RsyncOutputReader.h"

#include "platform/SystemCall.h"

#include <array>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vellora {

RsyncOutputReader::RsyncOutputReader(
    int descriptor, RsyncOutputState& output, OutputLinesHandler onOutput, std::function<bool()> stopRequested)
    : m_descriptor(descriptor)
    , m_output(output)
    , m_onOutput(std::move(onOutput))
    , m_stopRequested(std::move(stopRequested))
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        throw systemError("pipe2", "output reader");
    // Started last, since run() polls the wake pipe at once.
    m_thread = std::thread([this] { run(); });
}

RsyncOutputReader::~RsyncOutputReader()
{
    // The thread must be gone before the descriptors it polls are closed.
    abandon();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void RsyncOutputReader::run()
{
    std::array<char, std::size_t{64} * 1024> buffer{};
    std::array<pollfd, 2> watched{pollfd{m_descriptor, POLLIN, 0}, pollfd{m_wake[0], POLLIN, 0}};
    // After a stop or a failing handler nothing more is handed on, but the pipe is still
    // emptied: a child blocked on a full pipe would never exit.
    bool delivering = true;
    while (true) {
        // The wake pipe wins even when output is waiting, so that output stays unread.
        if (retryOnInterrupt([&] { return ::poll(watched.data(), watched.size(), -1); }) < 0 || watched[1].revents != 0)
            return;
        const ssize_t count = retryOnInterrupt([&] { return ::read(m_descriptor, buffer.data(), buffer.size()); });
        // At the end, or on a read error, the decoder gives up what it still holds.
        const std::string text = count > 0
            ? m_decoder.decode(std::string_view(buffer.data(), static_cast<std::size_t>(count)))
            : m_decoder.finish();
        const auto lines = m_output.append(text);
        // Once false it stays false, and stopRequested is not asked again.
        delivering = delivering && !m_stopRequested();
        if (delivering && !lines.empty()) {
            try {
                m_onOutput(lines);
            } catch (...) {
                m_failure = std::current_exception();
                delivering = false;
            }
        }
        if (count <= 0) {
            const std::lock_guard guard(m_lock);
            m_reachedEnd = true;
            m_finished.notify_all();
            return;
        }
    }
}

void RsyncOutputReader::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool RsyncOutputReader::finishReading(std::chrono::milliseconds limit)
{
    constexpr auto kStopCheckInterval = std::chrono::milliseconds(50);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool reachedEnd = false;
    {
        std::unique_lock guard(m_lock);
        // A stop request notifies nobody, so it is looked for every 50 ms; a limit of 120 ms may
        // therefore end near 150.
        while (!m_reachedEnd && !m_stopRequested() && std::chrono::steady_clock::now() < deadline)
            m_finished.wait_for(guard, kStopCheckInterval);
        reachedEnd = m_reachedEnd;
    }
    if (reachedEnd)
        join();
    else
        abandon();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return reachedEnd;
}

void RsyncOutputReader::abandon()
{
    // Already joined, as when the destructor follows finishReading().
    if (!m_thread.joinable())
        return;
    const char wake = 1;
    retryOnInterrupt([&] { return ::write(m_wake[1], &wake, 1); });
    join();
}

} // namespace vellora

#pragma once

#include "RsyncOutputState.h"
#include "platform/text/Utf8Decoder.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellora {

using OutputLinesHandler = std::function<void(const std::vector<std::string>& lines)>;

/// The one reader of a run's output pipe: a thread that decodes what arrives, splits it into
/// lines and hands them on in order, never two calls at once.
class RsyncOutputReader {
public:
    /// Once `stopRequested` answers true, nothing more is handed on.
    RsyncOutputReader(
        int descriptor, RsyncOutputState& output, OutputLinesHandler onOutput, std::function<bool()> stopRequested);
    ~RsyncOutputReader();
    RsyncOutputReader(const RsyncOutputReader&) = delete;
    RsyncOutputReader& operator=(const RsyncOutputReader&) = delete;

    /// Waits until the pipe has been read to its end, for at most `limit`: a process that the
    /// child left behind may hold the pipe open for good. Returns early, leaving the rest unread,
    /// once `stopRequested` answers true. Whether the end was reached; rethrows what the handler
    /// threw.
    bool finishReading(std::chrono::milliseconds limit);

    /// Stops reading at once, leaving what is still in the pipe unread.
    void abandon();

private:
    void run();
    void join();

    int m_descriptor;
    int m_wake[2] = {-1, -1};
    RsyncOutputState& m_output;
    OutputLinesHandler m_onOutput;
    std::function<bool()> m_stopRequested;
    Utf8Decoder m_decoder;
    std::exception_ptr m_failure;
    std::mutex m_lock;
    std::condition_variable m_finished;
    bool m_reachedEnd = false;
    std::thread m_thread;
};

} // namespace vellora

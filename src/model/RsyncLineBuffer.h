#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vellora {

/// Output lines on their way from an engine's reading thread to the main thread.
class RsyncLineBuffer {
public:
    /// Called on the engine's thread.
    void append(const std::vector<std::string>& lines);

    /// Takes every pending line, in order; the buffer keeps its capacity.
    std::vector<std::string> drain();

private:
    std::mutex m_lock;
    std::vector<std::string> m_pendingLines;
};

} // namespace vellora

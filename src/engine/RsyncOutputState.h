#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// The output of one rsync run: split into lines as it arrives, its last 4096 characters kept
/// for error messages, and the whole of it kept only for dry runs. Thread-safe.
class RsyncOutputState {
public:
    static constexpr std::size_t kRecentOutputLimit = 4096;

    explicit RsyncOutputState(bool capturesCompleteOutput);

    /// Adds a decoded piece; returns the lines it completed. CR, LF and CR LF each end one
    /// line, also when the pair is split between pieces; empty lines are dropped.
    std::vector<std::string> append(std::string_view text);

    struct Snapshot {
        std::string completeOutput;
        std::string recentOutput;
        std::optional<std::string> trailingLine;
        /// rsync complained, and only of owners, groups or permissions that it could not set:
        /// what a file system without them (FAT, exFAT, NTFS) answers to a copy that arrived.
        bool complainedOnlyOfUnstorableAttributes = false;
    };

    /// Takes the partial line that no line end followed, with the captured output.
    Snapshot finish();

    /// The snapshot of a run whose whole output was read at once.
    static Snapshot of(std::string_view output);

private:
    void trimRecentOutput();
    void noteMessage(std::string_view line);

    std::mutex m_lock;
    const bool m_capturesCompleteOutput;
    std::string m_completeOutput;
    std::string m_recentOutput;
    std::string m_pendingText;
    bool m_ignoresLeadingLineFeed = false;
    std::size_t m_messageCount = 0;
    std::size_t m_unstorableAttributeMessageCount = 0;
};

} // namespace vellora

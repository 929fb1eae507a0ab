/*
 * Cuts rsync's decoded output into lines as it arrives, keeps a bounded tail of it and tallies
 * rsync's own complaints. append() stores each piece and returns the lines it ended; an unended
 * line waits in the pending text for the next piece or for finish(), which hands it out with the
 * captured text. The private helpers touch the same state without locking, so their callers must
 * hold the lock.
 */
#include "RsyncOutputState.h"

#include "RsyncTransferProgress.h"

namespace vellora {

namespace {

/// Trimming on every piece would cost a scan each time; the tail may grow this far first.
constexpr std::size_t kRecentOutputSlack = std::size_t{64} * 1024;

bool isContinuationByte(char c)
{
    // UTF-8 bytes after a character's first look like 10xxxxxx: 0xA9 masks to 0x80, while 'a'
    // (0x61) masks to 0x40.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// "rsync: [receiver] failed to set permissions on …", "rsync: chown "…" failed: …".
bool isUnstorableAttributeMessage(std::string_view message)
{
    if (message.starts_with('[')) {
        const auto roleEnd = message.find("] ");
        if (roleEnd == std::string_view::npos)
            return false;
        message.remove_prefix(roleEnd + 2);
    }
    for (const std::string_view attribute : {"failed to set permissions on ", "chown ", "chgrp ", "lchown "})
        if (message.starts_with(attribute))
            return true;
    return false;
}

} // namespace

RsyncOutputState::RsyncOutputState(bool capturesCompleteOutput)
    : m_capturesCompleteOutput(capturesCompleteOutput)
{
}

std::vector<std::string> RsyncOutputState::append(std::string_view text)
{
    const std::lock_guard guard(m_lock);
    if (m_capturesCompleteOutput)
        m_completeOutput.append(text);
    m_recentOutput.append(text);
    if (m_recentOutput.size() > kRecentOutputSlack)
        trimRecentOutput();
    m_pendingText.append(text);

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < m_pendingText.size()) {
        // The flag outlives the call: when a piece ends in CR, an LF that opens the next piece
        // belongs to the same line end.
        if (m_ignoresLeadingLineFeed) {
            m_ignoresLeadingLineFeed = false;
            if (m_pendingText[start] == '\n') {
                ++start;
                continue;
            }
        }
        const auto end = m_pendingText.find_first_of("\r\n", start);
        if (end == std::string::npos)
            break;
        if (end > start) {
            lines.emplace_back(m_pendingText, start, end - start);
            noteMessage(lines.back());
        }
        m_ignoresLeadingLineFeed = m_pendingText[end] == '\r';
        start = end + 1;
    }
    // Erased once, after the loop, so that the offsets stay valid inside it; only the unended line
    // remains.
    m_pendingText.erase(0, start);
    return lines;
}

RsyncOutputState::Snapshot RsyncOutputState::finish()
{
    const std::lock_guard guard(m_lock);
    trimRecentOutput();
    // Without the first test a run with no messages would pass as complaining, since 0 equals 0.
    Snapshot snapshot{m_completeOutput, m_recentOutput, std::nullopt,
        m_messageCount > 0 && m_messageCount == m_unstorableAttributeMessageCount};
    if (!m_pendingText.empty())
        snapshot.trailingLine = std::move(m_pendingText);
    // A moved-from string has an unspecified value; clearing it keeps a later call from returning
    // leftovers.
    m_pendingText.clear();
    return snapshot;
}

RsyncOutputState::Snapshot RsyncOutputState::of(std::string_view output)
{
    RsyncOutputState state(false);
    state.append(output);
    return state.finish();
}

void RsyncOutputState::noteMessage(std::string_view line)
{
    line = RsyncTransferProgress::messageAfterFigures(line).value_or(line);
    constexpr std::string_view marker = "rsync: ";
    if (!line.starts_with(marker))
        return;
    ++m_messageCount;
    if (isUnstorableAttributeMessage(line.substr(marker.size())))
        ++m_unstorableAttributeMessageCount;
}

void RsyncOutputState::trimRecentOutput()
{
    // Characters are Unicode scalars: walk back over 4096 sequence starts.
    std::size_t characters = 0;
    std::size_t position = m_recentOutput.size();
    // Stops on a character's first byte, so the cut never splits one: of 5000 ASCII characters the
    // first 904 go.
    while (position > 0 && characters < kRecentOutputLimit) {
        --position;
        if (!isContinuationByte(m_recentOutput[position]))
            ++characters;
    }
    m_recentOutput.erase(0, position);
}

} // namespace vellora

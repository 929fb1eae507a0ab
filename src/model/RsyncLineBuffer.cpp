/*
 * Hands lines from one thread to another through a vector guarded by one mutex, held for each
 * append and each drain.
 */
#include "RsyncLineBuffer.h"

namespace vellora {

void RsyncLineBuffer::append(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const std::scoped_lock lock(m_lock);
    m_pendingLines.insert(m_pendingLines.end(), lines.begin(), lines.end());
}

std::vector<std::string> RsyncLineBuffer::drain()
{
    std::vector<std::string> taken;
    const std::scoped_lock lock(m_lock);
    taken.reserve(m_pendingLines.size());
    // Moving the strings out one by one leaves `m_pendingLines` its capacity.
    std::move(m_pendingLines.begin(), m_pendingLines.end(), std::back_inserter(taken));
    m_pendingLines.clear();
    return taken;
}

} // namespace vellora

/*
 * Keeps one descriptor open on the process's mount table and turns the kernel's change flag into a
 * Qt signal. The constructor reads the table before watching it, and each activation reads it
 * again before emitting. If the table cannot be opened, no notifier exists and no signal comes.
 */
#include "MountTableMonitor.h"

#include "platform/SystemCall.h"

#include <QSocketNotifier>
#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace vellora {

namespace {
constexpr const char* kMountTable = "/proc/self/mountinfo";
}

MountTableMonitor::MountTableMonitor(QObject* parent)
    : QObject(parent)
    , m_descriptor(retryOnInterrupt([] { return ::open(kMountTable, O_RDONLY | O_CLOEXEC); }))
{
    if (m_descriptor < 0)
        return;
    readMountTable();
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        readMountTable();
        emit mountTableChanged();
    });
}

MountTableMonitor::~MountTableMonitor()
{
    // Deleted by hand, since QObject would delete this child only after the descriptor it watches
    // was closed.
    delete m_notifier;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// The change flag stays raised until the table is read again from its start.
void MountTableMonitor::readMountTable() const
{
    std::array<char, 16384> chunk{};
    ::lseek(m_descriptor, 0, SEEK_SET);
    while (retryOnInterrupt([&] { return ::read(m_descriptor, chunk.data(), chunk.size()); }) > 0) { }
}

} // namespace vellora

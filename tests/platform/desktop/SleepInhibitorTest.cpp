/*
 * Checks that a SleepInhibitor takes a lock from logind and gives it up when destroyed, even if
 * the grant comes late. A fake login manager hands out one end of a pipe as the lock and watches
 * the other end, so the tests see the release itself and not merely a call.
 */
#include "platform/desktop/SleepInhibitor.h"

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vellora {

/// Stands in for logind on a private bus: grants each lock as the write end of a pipe and
/// keeps the read end, which reports end of file once every copy of the lock is closed.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList lastRequest;
    // Owned by the fake and closed in its destructor; -1 until a lock has been granted.
    int lockReadEnd = -1;

    ~FakeLoginManager() override
    {
        if (lockReadEnd >= 0)
            ::close(lockReadEnd);
    }

    // An open write end with nothing written makes poll time out and return 0. Once the last copy
    // is closed, poll reports the hang-up and read returns 0. The zero timeout keeps this from
    // blocking, and poll ignores a descriptor of -1, so the answer is false before any grant.
    bool lockIsReleased() const
    {
        pollfd wait{lockReadEnd, POLLIN, 0};
        char byte = 0;
        return ::poll(&wait, 1, 0) == 1 && ::read(lockReadEnd, &byte, 1) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        lastRequest = {what, who, why, mode};
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        lockReadEnd = ends[0];
        // The local write end must be closed after this, or the pipe would never reach end of
        // file.
        QDBusUnixFileDescriptor lock(ends[1]); // keeps a copy of its own
        ::close(ends[1]);
        return lock;
    }
};

class SleepInhibitorTest : public QObject {
    Q_OBJECT

    testing::PrivateBus m_bus;
    FakeLoginManager m_logind;

private slots:
    void initTestCase()
    {
        if (!m_bus.isRunning())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.serve("org.freedesktop.login1", "/org/freedesktop/login1", &m_logind));
    }

    void holdsTheLockForItsLifetime()
    {
        {
            SleepInhibitor inhibitor("Vellora Sync", "Vellora Sync is synchronizing the music library.");
            // Waiting runs the event loop, which the fake needs to answer from this same thread.
            QVERIFY(QTest::qWaitFor([&] { return inhibitor.isHeld(); }, 5000));
            QCOMPARE(m_logind.lastRequest,
                (QStringList{
                    "sleep:idle", "Vellora Sync", "Vellora Sync is synchronizing the music library.", "block"}));
            QVERIFY(!m_logind.lockIsReleased());
        }
        QVERIFY(QTest::qWaitFor([&] { return m_logind.lockIsReleased(); }, 5000));
    }

    void aLockGrantedAfterTheEndIsReleasedAtOnce()
    {
        // Forgets the previous test's request, so that the first wait below can end only on a new
        // one.
        m_logind.lastRequest.clear();
        {
            // Nothing in this block runs the event loop, so the fake gets to answer only in the
            // waits below, after the inhibitor is gone.
            SleepInhibitor shortLived("Vellora Sync", "brief");
        }
        QVERIFY(QTest::qWaitFor([&] { return !m_logind.lastRequest.isEmpty(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return m_logind.lockIsReleased(); }, 5000));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::SleepInhibitorTest)
#include "SleepInhibitorTest.moc"

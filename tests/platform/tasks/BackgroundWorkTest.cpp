#include "platform/tasks/BackgroundWork.h"

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vellora {

/// An await of background work resumes from the event loop, also when the work is done before
/// the await: the caller goes on first, and what the work posted comes before the flow.
class BackgroundWorkTest : public QObject {
    Q_OBJECT

    /// Awaits `work`, which posts "posted" to the main thread, then records "resumed".
    QCoro::Task<> awaitPosting(std::vector<std::string>& events, std::chrono::milliseconds lasting)
    {
        const QPointer<QObject> self(this);
        auto work = [&events, lasting] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&events] { events.emplace_back("posted"); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(lasting);
        };
        co_await inBackground(self, std::move(work));
        events.emplace_back("resumed");
    }

    QCoro::Task<> awaitFinished(std::vector<std::string>& events)
    {
        QFuture<void> done = QtFuture::makeReadyFuture();
        co_await fromEventLoop(std::move(done));
        events.emplace_back("resumed");
    }

    /// Counts its copies: a result of a hundred thousand entries must reach the flow without any.
    struct Counted {
        int* copies;
        explicit Counted(int* count)
            : copies(count)
        {
        }
        Counted(const Counted& other)
            : copies(other.copies)
        {
            ++*copies;
        }
        Counted(Counted&&) noexcept = default;
        Counted& operator=(const Counted&) = delete;
        Counted& operator=(Counted&&) = delete;
        ~Counted() = default;
    };

    QCoro::Task<> awaitResult(int* copies, bool* resumed)
    {
        const QPointer<QObject> self(this);
        auto work = [copies] { return Counted(copies); };
        const Counted result = co_await inBackground(self, std::move(work));
        *resumed = result.copies == copies;
    }

private slots:
    // QCoro resumes an await of a finished future at once, inside the caller's own call.
    void aFutureAlreadyFinishedStillResumesFromTheEventLoop()
    {
        std::vector<std::string> events;
        QCoro::Task<> flow = awaitFinished(events);
        events.emplace_back("caller");
        QVERIFY(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
        QCOMPARE(events, (std::vector<std::string>{"caller", "resumed"}));
    }

    void aResultIsMovedToTheFlowNeverCopied()
    {
        int copies = 0;
        bool resumed = false;
        QCoro::Task<> flow = awaitResult(&copies, &resumed);
        QVERIFY(QTest::qWaitFor([&] { return resumed; }, 5000));
        QCOMPARE(copies, 0);
    }

    void workPostsBeforeTheFlowResumes_data()
    {
        QTest::addColumn<int>("lastingMilliseconds");
        QTest::addColumn<int>("mainThreadBusyMilliseconds");
        QTest::newRow("work still running at the await") << 100 << 0;
        QTest::newRow("work ended while the main thread is busy") << 0 << 100;
    }

    void workPostsBeforeTheFlowResumes()
    {
        QFETCH(int, lastingMilliseconds);
        QFETCH(int, mainThreadBusyMilliseconds);
        std::vector<std::string> events;
        QCoro::Task<> flow = awaitPosting(events, std::chrono::milliseconds(lastingMilliseconds));
        // The caller goes on before the flow does, however quick the work was.
        events.emplace_back("caller");
        std::this_thread::sleep_for(std::chrono::milliseconds(mainThreadBusyMilliseconds));
        QVERIFY(QTest::qWaitFor([&] { return events.size() == 3; }, 5000));
        QCOMPARE(events, (std::vector<std::string>{"caller", "posted", "resumed"}));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::BackgroundWorkTest)
#include "BackgroundWorkTest.moc"

/*
 * Shares one folder's files between the calling thread and the helpers through a Batch that lives
 * on the caller's stack. read() publishes it under m_lock with a new generation, works on it as
 * well, and waits until no helper holds it before collecting the results. There is one batch slot,
 * so calls to read() must not overlap.
 */
#include "ParallelFolderReader.h"

#include "platform/Cancelled.h"

#include <atomic>
#include <optional>

namespace vellora {

struct ParallelFolderReader::Batch {
    std::span<const LocalAudioFileCandidate> candidates;
    std::vector<std::optional<ScannedAudioFile>> results;
    std::stop_token callerStop;
    std::stop_source batchStop; // the caller's stop, or the first failure
    // Each thread claims an index by incrementing this, so no two write the same result and the
    // results need no lock.
    std::atomic<std::size_t> next = 0;
    std::mutex failureLock;
    std::exception_ptr failure;
};

ParallelFolderReader::ParallelFolderReader(FileReader readFile, std::size_t parallelReads)
    : m_readFile(std::move(readFile))
{
    // Starts at 1 because the calling thread reads too: 4 parallel reads make 3 helpers, 0 or 1
    // make none.
    for (std::size_t i = 1; i < parallelReads; ++i)
        m_helpers.emplace_back([this](const std::stop_token& finished) { helperLoop(finished); });
}

ParallelFolderReader::~ParallelFolderReader()
{
    for (auto& helper : m_helpers)
        helper.request_stop();
    m_changed.notify_all();
}

void ParallelFolderReader::work(Batch& batch, const FileReader& readFile)
{
    for (std::size_t index; (index = batch.next++) < batch.candidates.size() && !batch.batchStop.stop_requested();) {
        try {
            batch.results[index] = readFile(batch.candidates[index], batch.batchStop.get_token());
        } catch (...) {
            const std::lock_guard guard(batch.failureLock);
            // After the caller's stop an error is dropped, so that read() ends with Cancelled
            // instead.
            if (!batch.failure && !batch.callerStop.stop_requested())
                batch.failure = std::current_exception();
            batch.batchStop.request_stop();
        }
    }
}

void ParallelFolderReader::helperLoop(const std::stop_token& finished)
{
    // The last generation taken, which keeps a helper from taking the same batch twice.
    std::size_t seen = 0;
    while (true) {
        Batch* batch = nullptr;
        {
            std::unique_lock guard(m_lock);
            if (!m_changed.wait(guard, finished, [&] { return m_generation != seen; }))
                return;
            seen = m_generation;
            batch = m_batch;
            if (!batch)
                continue; // woke after that folder was already done
            // Counted under the lock that guarded the pointer, so read() cannot see zero and drop
            // the batch in between.
            ++m_busyHelpers;
        }
        work(*batch, m_readFile);
        {
            const std::lock_guard guard(m_lock);
            --m_busyHelpers;
        }
        m_changed.notify_all();
    }
}

std::vector<ScannedAudioFile> ParallelFolderReader::read(
    std::span<const LocalAudioFileCandidate> candidates, const std::stop_token& stop)
{
    Batch batch{.candidates = candidates,
        .results = std::vector<std::optional<ScannedAudioFile>>(candidates.size()),
        .callerStop = stop};
    // A stop requested beforehand runs this at once, and no file is read.
    const std::stop_callback forwardStop(stop, [&] { batch.batchStop.request_stop(); });
    {
        const std::lock_guard guard(m_lock);
        m_batch = &batch;
        ++m_generation;
    }
    m_changed.notify_all();
    work(batch, m_readFile);
    {
        // Every helper that took this batch gives it back before it goes out of scope.
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_busyHelpers == 0; });
        m_batch = nullptr;
    }
    if (batch.failure)
        std::rethrow_exception(batch.failure);
    if (stop.stop_requested())
        throw Cancelled();
    std::vector<ScannedAudioFile> files;
    files.reserve(batch.results.size());
    // With no failure and no stop, every index was claimed and filled, so each result holds a
    // value.
    for (auto& result : batch.results)
        files.push_back(std::move(*result));
    return files;
}

} // namespace vellora

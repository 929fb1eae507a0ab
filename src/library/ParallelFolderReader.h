#pragma once

#include "ScannedAudioFile.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace vellora {

/// Reads the files of one folder at a time, a fixed number at once: the calling thread and
/// helper threads that live as long as the reader, so a library of thousands of folders does
/// not start thousands of threads.
class ParallelFolderReader {
public:
    using FileReader = std::function<ScannedAudioFile(const LocalAudioFileCandidate&, std::stop_token)>;

    ParallelFolderReader(FileReader readFile, std::size_t parallelReads);
    ~ParallelFolderReader();
    ParallelFolderReader(const ParallelFolderReader&) = delete;
    ParallelFolderReader& operator=(const ParallelFolderReader&) = delete;

    /// The files' scanned records in candidate order. The first failing read stops the others
    /// and is rethrown; a requested `stop` ends it with Cancelled.
    std::vector<ScannedAudioFile> read(
        std::span<const LocalAudioFileCandidate> candidates, const std::stop_token& stop);

private:
    /// One folder's reads, shared by every thread that works on it.
    struct Batch;

    void helperLoop(const std::stop_token& finished);
    static void work(Batch& batch, const FileReader& readFile);

    FileReader m_readFile;
    std::mutex m_lock;
    std::condition_variable_any m_changed;
    Batch* m_batch = nullptr;
    std::size_t m_generation = 0;
    std::size_t m_busyHelpers = 0;
    std::vector<std::jthread> m_helpers;
};

} // namespace vellora

/*
 * Tests the audio of many files on a few threads that draw their work from one shared counter,
 * then gathers the damaged ones in the order of `paths`.
 */
#include "DamagedFiles.h"

#include "platform/media/AudioIntegrity.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

namespace vellora {

std::vector<DamagedFile> findDamagedFiles(
    const std::vector<std::string>& paths, const std::string& folder, const std::function<bool()>& stopped)
{
    // One slot for each path: a thread writes only the slot whose index it drew, so no lock is
    // needed, and the order of finishing does not matter.
    std::vector<std::optional<std::string>> reasons(paths.size());
    std::atomic<std::size_t> next = 0;
    const auto judgeNext = [&] {
        for (std::size_t index = next++; index < paths.size() && !stopped(); index = next++) {
            const AudioIntegrity integrity = AudioIntegrity::of(std::filesystem::path(folder) / paths[index]);
            if (integrity.verdict == AudioIntegrity::Verdict::damaged)
                reasons[index] = integrity.reason;
        }
    };
    // Decoding is bound by the processor for files in the cache, by the disk otherwise.
    const auto threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    {
        std::vector<std::jthread> workers;
        // Counts from 1 because the calling thread works too: with four threads allowed and three
        // paths, two are started. The jthreads join at the end of this block, before `reasons` is
        // read.
        for (std::size_t worker = 1; worker < std::min(threads, paths.size()); ++worker)
            workers.emplace_back(judgeNext);
        judgeNext();
    }
    std::vector<DamagedFile> damaged;
    for (std::size_t index = 0; index < paths.size(); ++index)
        if (reasons[index])
            damaged.push_back({paths[index], *reasons[index]});
    return damaged;
}

} // namespace vellora

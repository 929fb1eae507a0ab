/*
 * Indexes one folder given directly, without reading saved settings. It checks the folder, claims
 * the source lock, then generates the index on the calling thread, printing progress as it goes.
 * Each way of ending maps to an exit status: 0 when done, 1 on failure or a held lock, 2 when
 * stopped.
 */
#include "IndexCommand.h"

#include "config/RunLocks.h"
#include "library/LocalLibraryManifestGenerator.h"
#include "platform/Cancelled.h"

#include <chrono>
#include <filesystem>
#include <ostream>

namespace vellora::cli {

int runIndexCommand(const std::string& folder, const IndexCommandFolders& folders, std::ostream& out, std::ostream& err,
    const std::stop_token& stop)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "The source music folder is not available. Choose it again before creating the index.\n";
        return failed;
    }
    // Only the source path is filled in, which is what a claim on the source needs here. The
    // result stays in scope until the function returns, so the lock covers the whole generation.
    SyncConfiguration writing;
    writing.sourcePath = folder;
    const auto locks = RunLocks::claim(folders.settings, writing, RunLocks::Claim::source);
    if (const auto* held = std::get_if<RunLocks::Held>(&locks)) {
        err << RunLocks::refusal(*held) << '\n';
        return failed;
    }
    try {
        const auto summary
            = LocalLibraryManifestGenerator(LocalLibraryManifestGenerator::defaultFileReader, folders.cache)
                  .generate(
                      // A terminal shows each line as it comes; a pipe or a file gets them in
                      // blocks instead of a write for each of thousands of albums.
                      folder, [&](const std::string& line) { out << line << '\n'; }, stop);
        out << (summary.indexWasUpdated ? "Library index created" : "Library index is already up to date")
            << " \xC2\xB7 " << summary.countsText() << '\n';
        if (const auto skipped = summary.skippedFolderText())
            out << *skipped << '\n';
        return completed;
    } catch (const Cancelled&) {
        // A stop is reported on the normal output with status 2, unlike the failures, which go to
        // the error stream with 1.
        out << "Index creation was stopped by the user.\n";
        return stoppedOrUsage;
    } catch (const std::exception& failure) {
        err << failure.what() << '\n';
        return failed;
    }
}

} // namespace vellora::cli

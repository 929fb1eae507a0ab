/*
 * Creates the library index of the source folder as a background run, and reads back the counts of
 * the index already on disk. createSourceIndex checks that a run may start, raises the indexing
 * flag and hands an IndexRun to runSourceIndexCreation, which awaits it and publishes the result.
 * refreshSourceIndexOnDisk works without a run: it reads the index file in the background and
 * announces its counts through the same field as the run's summary.
 */
#include "SyncViewModelRuns.h"
#include "library/LocalLibraryManifest.h"
#include "library/PreviousIndex.h"

#include <sys/stat.h>

namespace vellora {

namespace {
// Links are followed, so a link to a folder counts as one. A failing stat, as for a missing path,
// counts as no folder.
bool isFolder(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace

void SyncViewModel::createSourceIndex()
{
    m_outcome.reset();
    if (!canCreateSourceIndex()) {
        refuseToStart("Index creation");
        return;
    }
    if (!isFolder(configuration().sourcePath)) {
        setErrorMessage("The source music folder is not available. Choose it again before creating the index.");
        setRowFailure(&RowFailures::libraryIndex, m_errorMessage);
        refuseToStart("Index creation");
        return;
    }
    if (refusesConcurrentRun(RunLocks::Claim::source)) {
        refuseToStart("Index creation");
        return;
    }
    assign(m_isIndexingSource, true, Field::isIndexingSource);
    setErrorMessage(std::nullopt);
    setRowFailure(&RowFailures::libraryIndex, std::nullopt);
    runSourceIndexCreation(
        std::make_shared<IndexRun>(configuration(), runServices(), beginRun("Finding audio files\u2026")));
}

QCoro::Task<> SyncViewModel::runSourceIndexCreation(std::shared_ptr<IndexRun> run)
{
    auto running = awaitRun(std::move(run));
    auto result = co_await std::move(running);
    // Without a result the model is left as it is here, the indexing flag included.
    if (!result)
        co_return;
    // A run that ends without a summary keeps the previous one on display.
    if (result->summary)
        assign(m_sourceIndexSummary, std::move(result->summary), Field::sourceIndexSummary);
    // Passed without a move, because the kind and the detail are read again below.
    takeOutcome(result->outcome);
    if (result->outcome.kind == FlowOutcome::Kind::failed)
        setRowFailure(&RowFailures::libraryIndex, result->outcome.detail);
    finishRun(m_isIndexingSource, Field::isIndexingSource);
}

QCoro::Task<> SyncViewModel::refreshSourceIndexOnDisk()
{
    // Copied before the wait, to be compared with the choice that holds afterwards.
    const std::string source = configuration().sourcePath;
    if (source.empty())
        co_return;
    // Captures the path alone, so the background work never touches the model.
    auto read = [indexPath = std::filesystem::path(source) / LocalLibraryManifest::fileName] {
        PreviousIndex manifest;
        manifest.read(indexPath);
        std::optional<LocalLibraryManifestGenerationSummary> counts;
        // An index without albums gives no counts at all, not a count of zero.
        if (!manifest.albums().empty()) {
            counts.emplace();
            counts->indexedAlbumCount = static_cast<std::int64_t>(manifest.albums().size());
            for (const EncodedIndexAlbum& album : manifest.albums())
                counts->indexedTrackCount += static_cast<std::int64_t>(album.tracks.size());
        }
        return counts;
    };
    auto counts = co_await inBackground(QPointer<QObject>(this), std::move(read));
    // Another source may have been chosen meanwhile.
    if (configuration().sourcePath == source)
        assign(m_sourceIndexOnDisk, std::move(counts), Field::sourceIndexSummary);
}

} // namespace vellora

#include "BackgroundWork.h"
#include "FlowError.h"
#include "SyncViewModel.h"
#include "library/IndexCancelled.h"
#include "library/LocalLibraryManifest.h"
#include "library/PreviousManifest.h"

#include <QCoreApplication>
#include <sys/stat.h>

namespace vellora {

namespace {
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
    if (!isFolder(m_configuration.sourcePath)) {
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
    replaceProgressLines({"\u2014 Scanning source music library \u2014"});
    setProgressTitle("Finding audio files\u2026");
    setShowProgress(true);
    m_activeSourceIndexTask.emplace();
    runSourceIndexCreation(m_activeSourceIndexTask->get_token());
}

QCoro::Task<> SyncViewModel::runSourceIndexCreation(std::stop_token stop)
{
    std::exception_ptr failure;
    try {
        const LocalLibraryManifestGenerationSummary summary
            = co_await generateSourceIndex(stop, LocalLibraryManifestGenerator::UnreadableFiles::failTheRun);
        // A stop that came after the scan still wins: the user asked for it.
        if (stop.stop_requested())
            throw IndexCancelled();
        assign(m_sourceIndexSummary, std::optional(summary), Field::sourceIndexSummary);
        const std::string title
            = summary.indexWasUpdated ? "Library index created" : "Library index is already up to date";
        appendProgressLine(title + " \u00B7 " + summary.countsText());
        if (const auto skipped = summary.skippedFolderText())
            appendProgressLine(*skipped);
        setProgressTitle(title);
        m_outcome = FlowOutcome{FlowOutcome::Kind::completed, title, summary.countsText()};
    } catch (const ViewModelGone&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const FlowError error = FlowError::from(failure);
        if (error.isCancellation) {
            appendProgressLine("Index creation was stopped by the user.");
            setProgressTitle("Index creation stopped");
            m_outcome = FlowOutcome::stoppedAs("Index creation stopped");
        } else {
            setErrorMessage(error.message);
            setRowFailure(&RowFailures::libraryIndex, error.message);
            appendProgressLine(error.message);
            setProgressTitle("Index creation failed");
            m_outcome = FlowOutcome{FlowOutcome::Kind::failed, "Index creation failed", error.message};
        }
    }
    assign(m_isIndexingSource, false, Field::isIndexingSource);
    m_activeSourceIndexTask.reset();
    m_runLocks.reset();
    emit operationFinished();
}

QCoro::Task<LocalLibraryManifestGenerationSummary> SyncViewModel::generateSourceIndex(
    std::stop_token stop, LocalLibraryManifestGenerator::UnreadableFiles unreadable)
{
    setProgressTitle("Updating library index\u2026");
    // The generator reports on its own thread; each message is handed to the main thread.
    const QPointer<SyncViewModel> self(this);
    auto showProgress = [self](const std::string& message) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, message] {
                if (self)
                    self->setProgressTitle(message);
            },
            Qt::QueuedConnection);
    };
    auto generate
        = [generator = m_services.sourceIndexGenerator, folder = std::filesystem::path(m_configuration.sourcePath),
              showProgress, stop, unreadable] { return generator.generate(folder, showProgress, stop, unreadable); };
    co_return co_await inBackground(self, std::move(generate));
}

QCoro::Task<> SyncViewModel::refreshSourceIndexOnDisk()
{
    const std::string source = m_configuration.sourcePath;
    if (source.empty())
        co_return;
    auto read = [indexPath = std::filesystem::path(source) / LocalLibraryManifest::fileName] {
        PreviousManifest manifest;
        manifest.read(indexPath);
        std::optional<LocalLibraryManifestGenerationSummary> counts;
        if (!manifest.albums().empty()) {
            counts.emplace();
            counts->indexedAlbumCount = static_cast<std::int64_t>(manifest.albums().size());
            for (const EncodedManifestAlbum& album : manifest.albums())
                counts->indexedTrackCount += static_cast<std::int64_t>(album.tracks.size());
        }
        return counts;
    };
    auto counts = co_await inBackground(QPointer<QObject>(this), std::move(read));
    // Another source may have been chosen meanwhile.
    if (m_configuration.sourcePath == source)
        assign(m_sourceIndexOnDisk, std::move(counts), Field::sourceIndexSummary);
}

} // namespace vellora

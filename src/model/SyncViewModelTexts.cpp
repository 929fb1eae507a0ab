#include "SyncViewModelTexts.h"

#include "engine/RsyncRequirements.h"
#include "platform/text/ByteCount.h"
#include "sync/RunTexts.h"

#include <algorithm>

namespace vellora::SyncViewModelTexts {

namespace {
constexpr const char* kSeparator = " \u00B7 ";

std::string count(std::int64_t value)
{
    return std::to_string(value);
}

using RunTexts::counted;
} // namespace

std::string sourceIndexStatusText(bool isIndexingSource, const std::string& progressTitle,
    const std::optional<LocalLibraryManifestGenerationSummary>& summary)
{
    if (isIndexingSource)
        return progressTitle;
    if (!summary)
        return "Creates or updates library.json in the source folder";
    std::string text = summary->countsText();
    if (summary->skippedFolderCount >= 1)
        text += kSeparator + counted(summary->skippedFolderCount, "folder", "folders") + " skipped";
    return text;
}

std::optional<std::string> syncProgressText(SyncOperationPhase phase, const MirrorProgress& progress)
{
    if (phase == SyncOperationPhase::idle)
        return std::nullopt;
    return RunTexts::progressCounter(progress, phase);
}

std::string syncConfirmationQuestion(
    const SyncSummary& summary, std::int64_t bytesToWrite, const std::string& destinationName)
{
    std::string question = "Copy " + counted(summary.newFiles, "new file", "new files");
    if (bytesToWrite > 0)
        question += " (" + formatByteCount(bytesToWrite) + ")";
    if (summary.modifiedFiles > 0)
        question += ", update " + count(summary.modifiedFiles);
    return question + " and delete " + count(summary.deletedFiles) + " to " + destinationName + "?";
}

} // namespace vellora::SyncViewModelTexts

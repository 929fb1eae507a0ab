/*
 * Builds the window's texts from the values passed in, without reading or changing any model
 * state. Counts and sizes are worded by RunTexts and formatByteCount. Both confirmation texts take
 * a SyncSummary, so given the same one, the question and the button name the same number of
 * deletions.
 */
#include "SyncViewModelTexts.h"

#include "engine/RsyncRequirements.h"
#include "platform/text/ByteCount.h"
#include "sync/RunTexts.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vellora::SyncViewModelTexts {

namespace {
constexpr const char* kSeparator = " \u00B7 ";

using RunTexts::counted;
} // namespace

std::string sourceIndexStatusText(bool isIndexingSource, const std::string& progressTitle,
    const std::optional<LocalLibraryManifestGenerationSummary>& summary)
{
    // A running indexing wins over an older summary, which may still be set.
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
    std::vector<std::string> actions;
    if (summary.newFiles > 0)
        actions.push_back("copy " + counted(summary.newFiles, "new file", "new files"));
    if (summary.modifiedFiles > 0)
        actions.push_back("update " + counted(summary.modifiedFiles, "file", "files"));
    // Placed before the deletion is added, so the size never lands on it. The size goes to
    // whichever action is first: with no new files and 3 modified ones, the text is "update 3
    // files" followed by the size.
    if (!actions.empty() && bytesToWrite > 0)
        actions.front() += " (" + formatByteCount(bytesToWrite) + ")";
    if (summary.deletedFiles > 0)
        actions.push_back("delete " + counted(summary.deletedFiles, "file", "files"));
    if (actions.empty())
        return "Synchronize " + destinationName + "?";
    std::string question = actions.front();
    // The last action is joined with "and", earlier ones with a comma. With three actions, index 1
    // gives 2 against 3 and takes the comma, index 2 gives 3 and takes "and"; with two actions,
    // "and" comes at once.
    for (std::size_t index = 1; index < actions.size(); ++index)
        question += (index + 1 == actions.size() ? " and " : ", ") + actions[index];
    // The actions are written in lower case because their order varies; the one that leads is
    // capitalized here. The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    question.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(question.front())));
    return question + " on " + destinationName + "?";
}

std::string syncConfirmationAction(const SyncSummary& summary)
{
    if (summary.deletedFiles == 0)
        return "Synchronize";
    return "Delete " + counted(summary.deletedFiles, "File", "Files") + " and Synchronize";
}

} // namespace vellora::SyncViewModelTexts

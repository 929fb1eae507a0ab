/*
 * Sorts files whose copy differs from the source by which side is damaged, then turns that one
 * sorting into everything a run needs: the paths to copy, the copies to keep, the log lines and
 * the outcome's title and detail. `sort` fills four lists and puts each differing path in exactly
 * one of them; the other methods only read those lists, so text and action agree as long as a new
 * case is added to both.
 */
#include "ContentFindings.h"

#include "RunTexts.h"

#include <algorithm>
#include <map>

namespace vellora {

namespace {

// `emplace` leaves an existing entry alone, so for a path listed twice the first reason counts.
std::map<std::string, std::string> reasonsByPath(const std::vector<DamagedFile>& damaged)
{
    std::map<std::string, std::string> reasons;
    for (const DamagedFile& file : damaged)
        reasons.emplace(file.path, file.reason);
    return reasons;
}

std::string counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Walks `differing` and looks each path up on both sides, so the lists keep its order and a
// damaged file that is not in `differing` is left out.
ContentFindings ContentFindings::sort(const std::vector<std::string>& differing,
    const std::vector<DamagedFile>& damagedAtSource, const std::vector<DamagedFile>& damagedAtDestination)
{
    const auto atSource = reasonsByPath(damagedAtSource);
    const auto atDestination = reasonsByPath(damagedAtDestination);
    ContentFindings findings;
    for (const std::string& path : differing) {
        const auto source = atSource.find(path);
        const auto copy = atDestination.find(path);
        // Tested first, since either of the next two branches would also match such a path and a
        // damaged source could be copied over its copy. The source's reason is the one kept; the
        // copy's is dropped.
        if (source != atSource.end() && copy != atDestination.end())
            findings.damagedOnBothSides.push_back({path, source->second});
        else if (source != atSource.end())
            findings.damagedSources.push_back({path, source->second});
        else if (copy != atDestination.end())
            findings.damagedCopies.push_back({path, copy->second});
        else
            findings.changedFiles.push_back(path);
    }
    return findings;
}

std::vector<std::string> ContentFindings::filesToCopy() const
{
    std::vector<std::string> files;
    for (const DamagedFile& file : damagedCopies)
        files.push_back(file.path);
    files.insert(files.end(), changedFiles.begin(), changedFiles.end());
    return files;
}

std::vector<DamagedFile> ContentFindings::keptForDamagedSources() const
{
    // Files damaged at the source alone come first, then those damaged on both sides. Two of the
    // former and one of the latter give three, the number `title` reports.
    std::vector<DamagedFile> kept = damagedSources;
    kept.insert(kept.end(), damagedOnBothSides.begin(), damagedOnBothSides.end());
    return kept;
}

std::vector<std::string> ContentFindings::logLines() const
{
    std::vector<std::string> lines;
    for (const DamagedFile& file : damagedCopies)
        lines.push_back("Repaired, the copy at the destination looked damaged (" + file.reason + "): " + file.path);
    for (const DamagedFile& file : damagedSources)
        lines.push_back(
            "Kept the copy at the destination, the source looks damaged (" + file.reason + "): " + file.path);
    for (const DamagedFile& file : damagedOnBothSides)
        lines.push_back("Left as it is, both the source and its copy look damaged (" + file.reason + "): " + file.path);
    for (const std::string& path : changedFiles)
        lines.push_back("Copied, its contents differed from the source: " + path);
    return lines;
}

std::string ContentFindings::title() const
{
    if (leavesSomething())
        return RunTexts::damagedSourcesTitle(keptForDamagedSources().size());
    return "Contents verified";
}

std::string ContentFindings::detail(std::int64_t comparedFileCount, const std::string& destinationFolder) const
{
    std::vector<std::string> done;
    if (!damagedCopies.empty())
        done.push_back(counted(damagedCopies.size(), "damaged copy repaired", "damaged copies repaired"));
    if (!changedFiles.empty())
        done.push_back(counted(changedFiles.size(), "changed file copied", "changed files copied"));
    std::string text;
    // Only when nothing was repaired, copied or left over; otherwise the text would claim that
    // every file matches.
    if (done.empty() && !leavesSomething())
        text = counted(
            static_cast<std::size_t>(comparedFileCount), "file matches the source.", "files match the source.");
    // An empty `text` marks the first part, so the separator goes only between parts. One damaged
    // copy and two changed files give "1 damaged copy repaired · 2 changed files copied", and the
    // full stop follows once after the loop.
    for (const std::string& part : done)
        text += (text.empty() ? "" : " \u00B7 ") + part;
    if (!done.empty())
        text += ".";
    // Starts the text when nothing was done, or follows the finished sentence after a space. Only
    // here is a restore from the destination offered, as these copies are the ones not found
    // damaged.
    if (!damagedSources.empty())
        text += (text.empty() ? "" : " ")
            + RunTexts::namedDamagedFiles(damagedSources, "source file looks", "source files look")
            + (damagedSources.size() == 1 ? " Its copy in " : " Their copies in ") + destinationFolder
            + (damagedSources.size() == 1 ? " is whole and can be restored from the destination."
                                          : " are whole and can be restored from the destination.");
    if (!damagedOnBothSides.empty())
        text += (text.empty() ? "" : " ")
            + RunTexts::namedDamagedFiles(
                damagedOnBothSides, "copy and its source look", "copies and their sources look")
            + " Restore " + (damagedOnBothSides.size() == 1 ? "it" : "them") + " from another backup.";
    return text;
}

} // namespace vellora

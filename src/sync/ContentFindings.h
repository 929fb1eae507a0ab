#pragma once

#include "DamagedFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

/// What a contents verification found among the files whose copy at the destination differs
/// from the source by content, judged by their audio on both sides. The source is the truth of
/// a mirror, so every file is copied over its copy unless the source looks damaged.
struct ContentFindings {
    /// The copy looks damaged and the source does not: copied over it.
    std::vector<DamagedFile> damagedCopies;
    /// The source looks damaged and its copy does not: the copy is kept.
    std::vector<DamagedFile> damagedSources;
    /// Both look damaged: the copy is kept, as nothing better can replace it.
    std::vector<DamagedFile> damagedOnBothSides;
    /// Neither looks damaged (a re-tag that kept the time), or their audio cannot tell (not
    /// FLAC): copied as an ordinary change.
    std::vector<std::string> changedFiles;

    /// Sorts `differing` by the damage found at the source and at the destination.
    static ContentFindings sort(const std::vector<std::string>& differing,
        const std::vector<DamagedFile>& damagedAtSource, const std::vector<DamagedFile>& damagedAtDestination);

    /// What is copied over the copies at the destination: the damaged copies and the changes.
    std::vector<std::string> filesToCopy() const;

    /// The files whose source looks damaged, whose copies are kept: on one side or on both.
    std::vector<DamagedFile> keptForDamagedSources() const;

    /// The lines the log gets, one for each file.
    std::vector<std::string> logLines() const;

    /// The outcome's title: "Contents verified", or "1 source file looks damaged; the copy at
    /// the destination was kept".
    std::string title() const;

    /// What was done: "10,203 files match the source", "1 damaged copy repaired · 2 changed
    /// files copied", then the damaged sources named, with how to get the good copies back.
    std::string detail(std::int64_t comparedFileCount, const std::string& destinationFolder) const;

    /// Whether something is left for the user: a source that looks damaged.
    bool leavesSomething() const { return !damagedSources.empty() || !damagedOnBothSides.empty(); }
};

} // namespace vellora

/*
 * Rewrites the source's index so that it carries the names the drive uses. Album folders go
 * through the plan, which knows whole paths, while track names are converted one by one for the
 * drive's file system family.
 */
#include "StoredIndex.h"

#include "engine/StoredNames.h"
#include "library/LocalLibraryManifest.h"

namespace vellora {

std::optional<std::string> storedIndexText(const std::string& sourceIndex, const StoredNamePlan& plan)
{
    auto albums = LocalLibraryManifest::decode(sourceIndex);
    if (!albums)
        return std::nullopt;
    // Set once any name differs and never cleared again, so a single changed track is enough to
    // have the whole index encoded anew.
    bool renamed = false;
    const auto store = [&](std::string& name, const std::string& stored) {
        renamed = renamed || stored != name;
        name = stored;
    };
    for (LocalLibraryManifestAlbum& album : *albums) {
        // "." is the library's top, not a name.
        if (album.folderPath != ".")
            store(album.folderPath, plan.storedPath(album.folderPath));
        for (LocalLibraryManifestTrack& track : album.tracks)
            store(track.filename, StoredNames::storedName(track.filename, plan.fileSystem.family()));
    }
    if (!renamed)
        return std::nullopt;
    return LocalLibraryManifest::encode(*albums);
}

} // namespace vellora

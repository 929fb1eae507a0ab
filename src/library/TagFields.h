#pragma once

#include "ScannedAudioFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// One field of the index that tags fill, and the tags it is read from, in the order they are
/// tried: as FLAC's Vorbis comments and MP4's items name them, in lower case ("\xC2\xA9nam" for
/// MP4's ©nam, "musicbrainz album id" for its freeform item).
struct TagField {
    enum class Name { title, artist, album, releaseMBID, recordingMBID, releaseTrackMBID, date, country, label, media };

    Name name;
    std::vector<std::string_view> tags;
    /// A MusicBrainz identifier, which a reader that matches names loosely must not take from a
    /// longer name of another identifier.
    bool isIdentifier = false;

    /// Every field, once each: the one table both readers of the scanner use.
    static const std::vector<TagField>& all();
};

/// The scanned file `candidate` with each field of TagField::all() as `valueOf` reads it: the
/// title falls back on the file's name, the artist and album on nothing, the year is the date's
/// first four characters. Its audio properties are left for the reader to fill.
ScannedAudioFile scannedAudioFile(const LocalAudioFileCandidate& candidate,
    const std::function<std::optional<std::string>(const TagField&)>& valueOf);

} // namespace vellora

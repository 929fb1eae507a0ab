/*
 * Holds the table that ties each index field to its tag names, and builds a scanned file's record
 * by walking that table. A reader gives scannedAudioFile a callback that looks up one field; the
 * loop asks it once per row, and the switch stores the answer in the matching member, fallbacks
 * included.
 */
#include "TagFields.h"

#include "platform/text/UnicodeText.h"

#include <filesystem>

namespace vellora {

const std::vector<TagField>& TagField::all()
{
    // clang-format off
    static const std::vector<TagField> fields{
        {Name::title, {"title", "\xC2\xA9" "nam"}},
        {Name::artist, {"albumartist", "aart", "artist", "\xC2\xA9" "art"}},
        {Name::album, {"album", "\xC2\xA9" "alb"}},
        {Name::releaseMBID, {"musicbrainz_albumid", "musicbrainz album id"}, true},
        {Name::recordingMBID, {"musicbrainz_trackid", "musicbrainz track id"}, true},
        {Name::releaseTrackMBID, {"musicbrainz_releasetrackid", "musicbrainz release track id"}, true},
        {Name::date, {"date", "\xC2\xA9" "day"}},
        {Name::country, {"releasecountry", "musicbrainz album release country"}},
        {Name::label, {"label", "organization"}},
        {Name::media, {"media"}},
    };
    // clang-format on
    return fields;
}

ScannedAudioFile scannedAudioFile(
    const LocalAudioFileCandidate& candidate, const std::function<std::optional<std::string>(const TagField&)>& valueOf)
{
    ScannedAudioFile file{
        .relativePath = candidate.relativePath,
        .fileSize = candidate.fileSize,
        .modificationDate = candidate.modificationDate,
    };
    for (const TagField& field : TagField::all()) {
        auto value = valueOf(field);
        switch (field.name) {
        case TagField::Name::title:
            // Only a missing value falls back; an empty tag stays an empty title. For a path
            // ending in 01 Intro.flac the fallback is 01 Intro.
            file.title = value.value_or(std::filesystem::path(candidate.path).stem().string());
            break;
        case TagField::Name::artist:
            file.artist = value.value_or("");
            break;
        case TagField::Name::album:
            file.albumTitle = value.value_or("");
            break;
        case TagField::Name::releaseMBID:
            file.releaseMBID = std::move(value);
            break;
        case TagField::Name::recordingMBID:
            file.recordingMBID = std::move(value);
            break;
        case TagField::Name::releaseTrackMBID:
            file.releaseTrackMBID = std::move(value);
            break;
        case TagField::Name::date:
            // A date of 2019-05-17 gives 2019; without a date the year stays unset instead of
            // becoming an empty text.
            file.releaseYear = value ? std::optional(UnicodeText::leadingCharacters(*value, 4)) : std::nullopt;
            break;
        case TagField::Name::country:
            file.country = std::move(value);
            break;
        case TagField::Name::label:
            file.label = std::move(value);
            break;
        case TagField::Name::media:
            file.mediaFormat = std::move(value);
            break;
        }
    }
    return file;
}

} // namespace vellora

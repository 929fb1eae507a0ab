#include "LocalLibraryManifest.h"

#include "platform/JsonFields.h"

namespace vellora::LocalLibraryManifest {

namespace {

using namespace JsonFields;

Json trackJson(const LocalLibraryManifestTrack& track)
{
    Json json;
    json["filename"] = track.filename;
    putOptional(json, "title", track.title);
    putOptional(json, "track_mbid", track.trackMBID);
    putOptional(json, "release_track_mbid", track.releaseTrackMBID);
    putOptional(json, "codec", track.codec);
    putOptional(json, "bit_depth", track.bitDepth);
    putOptional(json, "sample_rate", track.sampleRate);
    putOptional(json, "bitrate", track.bitrate);
    putOptional(json, "channels", track.channels);
    putOptional(json, "file_size", track.fileSize);
    putOptional(json, "modified_ns", track.modifiedNS);
    putOptional(json, "modified_at", track.modifiedAt);
    return json;
}

Json albumJson(const LocalLibraryManifestAlbum& album)
{
    Json json;
    putOptional(json, "index_version", album.indexVersion);
    putOptional(json, "library_album_count", album.libraryAlbumCount);
    putOptional(json, "album_name", album.albumName);
    putOptional(json, "artist_name", album.artistName);
    json["album_mbid"] = album.albumMBID;
    putOptional(json, "release_year", album.releaseYear);
    putOptional(json, "country", album.country);
    putOptional(json, "label", album.label);
    putOptional(json, "media_format", album.mediaFormat);
    json["folder_path"] = album.folderPath;
    Json tracks = Json::array();
    for (const auto& track : album.tracks)
        tracks.push_back(trackJson(track));
    json["tracks"] = std::move(tracks);
    return json;
}

LocalLibraryManifestTrack trackFrom(const Json& json)
{
    if (!json.is_object())
        throw FormError{};
    return LocalLibraryManifestTrack{
        .filename = requiredString(json, "filename"),
        .title = optionalString(json, "title"),
        .trackMBID = optionalString(json, "track_mbid"),
        .releaseTrackMBID = optionalString(json, "release_track_mbid"),
        .codec = optionalString(json, "codec"),
        .bitDepth = optionalInteger(json, "bit_depth"),
        .sampleRate = optionalNumber(json, "sample_rate"),
        .bitrate = optionalNumber(json, "bitrate"),
        .channels = optionalInteger(json, "channels"),
        .fileSize = optionalInteger(json, "file_size"),
        .modifiedNS = optionalInteger(json, "modified_ns"),
        .modifiedAt = optionalString(json, "modified_at"),
    };
}

LocalLibraryManifestAlbum albumFrom(const Json& json)
{
    if (!json.is_object())
        throw FormError{};
    const Json& tracks = required(json, "tracks");
    if (!tracks.is_array())
        throw FormError{};
    LocalLibraryManifestAlbum album{
        .indexVersion = optionalInteger(json, "index_version"),
        .libraryAlbumCount = optionalInteger(json, "library_album_count"),
        .albumName = optionalString(json, "album_name"),
        .artistName = optionalString(json, "artist_name"),
        .albumMBID = requiredString(json, "album_mbid"),
        .releaseYear = optionalString(json, "release_year"),
        .country = optionalString(json, "country"),
        .label = optionalString(json, "label"),
        .mediaFormat = optionalString(json, "media_format"),
        .folderPath = requiredString(json, "folder_path"),
    };
    album.tracks.reserve(tracks.size());
    for (const Json& track : tracks)
        album.tracks.push_back(trackFrom(track));
    return album;
}

} // namespace

std::string encode(const std::vector<LocalLibraryManifestAlbum>& albums)
{
    Json json = Json::array();
    for (const auto& album : albums)
        json.push_back(albumJson(album));
    return json.dump(2);
}

std::optional<std::vector<LocalLibraryManifestAlbum>> decode(const std::string& text)
{
    return decodeWith(text, [](const Json& json) {
        if (!json.is_array())
            throw FormError{};
        std::vector<LocalLibraryManifestAlbum> albums;
        albums.reserve(json.size());
        for (const Json& album : json)
            albums.push_back(albumFrom(album));
        return albums;
    });
}

} // namespace vellora::LocalLibraryManifest

/*
 * Turns album records into the JSON text of the library index and back again. On the way out, a
 * writer builds each album's object as text; encodeEntries then joins those texts into one array,
 * mixing in texts kept from an earlier index whose album count it replaces. On the way in, the
 * JSON parser calls the reader for each value and bracket, and a small state machine fills the
 * records in place. A callback that returns false ends the parse, and decode then gives no albums
 * at all. Writer and reader share no list of keys: a key added to the writer alone is skipped on
 * reading.
 */
#include "LocalLibraryManifest.h"

#include "platform/text/Text.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace vellora::LocalLibraryManifest {

namespace {

using Json = nlohmann::json;

void appendDecimal(std::string& text, std::int64_t value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and its error code is not looked at.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

/// Writes the file's text directly: a library of tens of thousands of tracks is written on
/// every run, and building a document tree first would cost several times as much.
class ManifestWriter {
public:
    /// `expectedSize` spares the text the copies of growing step by step.
    explicit ManifestWriter(std::size_t expectedSize) { m_text.reserve(expectedSize); }

    // A view into the writer's own buffer: it ends with the writer, so encodeAlbum copies it
    // before returning.
    std::string_view text() const { return m_text; }

    /// The album's object, from its "{" to its "}", its keys indented as an element of the array.
    void album(const LocalLibraryManifestAlbum& album)
    {
        // Keys stand one level deeper than their object's braces: depth 1 puts the album's closing
        // brace at two spaces and its keys at four. The two spaces before the opening brace come
        // from encodeEntries.
        m_depth = 1;
        openObject();
        field("index_version", album.indexVersion);
        field("library_album_count", album.libraryAlbumCount);
        field("album_name", album.albumName);
        field("artist_name", album.artistName);
        field("album_mbid", album.albumMBID);
        field("release_year", album.releaseYear);
        field("country", album.country);
        field("label", album.label);
        field("media_format", album.mediaFormat);
        field("folder_path", album.folderPath);
        key("tracks");
        // The tracks must stay last: track() leaves m_depth at 3, so an album key written after
        // them would be indented by eight spaces instead of four.
        array(album.tracks, 2, [this](const LocalLibraryManifestTrack& track) { this->track(track); });
        closeObject(1);
    }

private:
    void track(const LocalLibraryManifestTrack& track)
    {
        m_depth = 3;
        openObject();
        field("filename", track.filename);
        field("title", track.title);
        field("track_mbid", track.trackMBID);
        field("release_track_mbid", track.releaseTrackMBID);
        field("codec", track.codec);
        field("bit_depth", track.bitDepth);
        field("sample_rate", track.sampleRate);
        field("bitrate", track.bitrate);
        field("channels", track.channels);
        field("file_size", track.fileSize);
        field("modified_ns", track.modifiedNS);
        field("modified_at", track.modifiedAt);
        closeObject(3);
    }

    template <typename Element, typename Write>
    void array(const std::vector<Element>& elements, std::size_t depth, Write write)
    {
        // An album without tracks still gets its "tracks" array, because the reader rejects an
        // album that lacks one.
        if (elements.empty()) {
            m_text += "[]";
            return;
        }
        m_text += "[\n";
        for (std::size_t i = 0; i < elements.size(); ++i) {
            indent(depth + 1);
            write(elements[i]);
            m_text += i + 1 < elements.size() ? ",\n" : "\n";
        }
        indent(depth);
        m_text += ']';
    }

    // One flag serves both nested levels, since the track objects open after the album's last key
    // has been written.
    void openObject()
    {
        m_text += '{';
        m_firstField = true;
    }

    // The depth is passed in because m_depth no longer holds the album's own depth once its tracks
    // are written.
    void closeObject(std::size_t depth)
    {
        m_text += '\n';
        indent(depth);
        m_text += '}';
    }

    // The separator goes before a key, not after a value, so a field that is left out leaves no
    // stray comma behind. The name is written unescaped and must therefore be a plain literal.
    void key(std::string_view name)
    {
        m_text += m_firstField ? "\n" : ",\n";
        m_firstField = false;
        indent(m_depth + 1);
        m_text += '"';
        m_text += name;
        m_text += "\": ";
    }

    // An absent value leaves out the key as well; on reading, a missing key and a null both give
    // an empty optional.
    template <typename Value> void field(const char* name, const std::optional<Value>& value)
    {
        if (value)
            field(name, *value);
    }

    void field(const char* name, const std::string& value)
    {
        key(name);
        string(value);
    }

    void field(const char* name, std::int64_t value)
    {
        key(name);
        appendDecimal(m_text, value);
    }

    void field(const char* name, double value)
    {
        // Must come before key(): a key already written with no value after it would make the
        // whole text invalid.
        if (!std::isfinite(value))
            return; // JSON has no such numbers
        key(name);
        std::array<char, 32> digits{};
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // double: 44100 comes out as "44100" and gets ".0" below, while 100000 comes out as
        // "1e+05" and stays as it is.
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        const std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
        m_text += text;
        if (text.find_first_of(".e") == std::string_view::npos)
            m_text += ".0"; // a double reads as one
    }

    /// Quoted, with "/" and every other character but quotes, backslashes and controls as they
    /// are; bytes that are not UTF-8 (Linux file names may hold any) become U+FFFD.
    void string(const std::string& value)
    {
        m_text += '"';
        // Text that is already valid is used through a reference and not copied; otherwise
        // "replaced" holds the converted text for as long as "valid" refers to it.
        const bool isUtf8 = UnicodeText::isValid(value);
        const std::string replaced = isUtf8 ? std::string() : decodedOutput(value);
        const std::string& valid = isUtf8 ? value : replaced;
        // Start of the run not yet copied. Plain characters are appended in whole runs: for a"b
        // the quote at index 1 first flushes "a", then adds its escape, and the "b" follows after
        // the loop.
        std::size_t plainFrom = 0;
        for (std::size_t i = 0; i < valid.size(); ++i) {
            // Unsigned, so that the bytes of multi-byte characters, 0x80 and up, count as plain;
            // as negative chars they would fall below 0x20 and be escaped one by one.
            const auto c = static_cast<unsigned char>(valid[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            m_text.append(valid, plainFrom, i - plainFrom);
            plainFrom = i + 1;
            m_text += escaped(c);
        }
        // If the last character was escaped, plainFrom equals the size and this appends nothing.
        m_text.append(valid, plainFrom);
        m_text += '"';
    }

    static std::string escaped(unsigned char c)
    {
        switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            std::array<char, 8> text{};
            std::snprintf(text.data(), text.size(), "\\u%04x", static_cast<unsigned>(c));
            return text.data();
        }
    }

    void indent(std::size_t depth) { m_text.append(2 * depth, ' '); }

    std::string m_text;
    std::size_t m_depth = 0;
    bool m_firstField = true;
};

/// Reads library.json straight into albums, without building a document tree first: the file of
/// a large library is read on every run. Keys it does not know are skipped with whatever they
/// hold; a value of the wrong type, a missing required key or any other shape rejects the text.
class ManifestReader : public nlohmann::json_sax<Json> {
public:
    // The last element is the album being read, so after a failed parse it may be half filled;
    // decode hands the vector out only after a complete one.
    std::vector<LocalLibraryManifestAlbum> albums;

    bool null() override { return value(Value{}); }
    // No record field takes a boolean, so outside skipped content it passes only under an unknown
    // key.
    bool boolean(bool) override { return value(Value{Value::Kind::other}); }
    bool number_integer(number_integer_t number) override
    {
        // Whole numbers carry both forms, so that a field held as a double also accepts a number
        // written without a fraction.
        return value(Value{Value::Kind::integer, static_cast<std::int64_t>(number), static_cast<double>(number)});
    }
    bool number_unsigned(number_unsigned_t number) override
    {
        // Past the signed range it is still a number, but not an integer the records can hold.
        if (number > static_cast<number_unsigned_t>(INT64_MAX))
            return value(Value{Value::Kind::number, 0, static_cast<double>(number)});
        return value(Value{Value::Kind::integer, static_cast<std::int64_t>(number), static_cast<double>(number)});
    }
    bool number_float(number_float_t number, const string_t&) override
    {
        return value(Value{Value::Kind::number, 0, number});
    }
    // Points at the parser's own string, which is good only during this callback; assign moves the
    // text out of it.
    bool string(string_t& text) override { return value(Value{Value::Kind::string, 0, 0, &text}); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override
    {
        // A pending key other than the album's "tracks" means this object is that key's value, to
        // be skipped or refused. "tracks" itself passes this test but matches no level below, so
        // an object in its place is rejected.
        if (m_skipping > 0 || (m_key && !isTracksKey())) {
            if (m_skipping == 0 && !acceptsStructure())
                return false;
            // Counts open brackets so that the matching end is found: for "extra": {"a": [1]} it
            // goes 1, 2, 1, 0.
            ++m_skipping;
            return true;
        }
        if (m_level == Level::albums) {
            albums.emplace_back();
            m_present = {};
            m_level = Level::album;
            return true;
        }
        if (m_level == Level::tracks) {
            albums.back().tracks.emplace_back();
            m_trackHasFilename = false;
            m_level = Level::track;
            return true;
        }
        return false;
    }

    bool end_object() override
    {
        if (m_skipping > 0)
            return endSkipped();
        if (m_level == Level::album) {
            m_level = Level::albums;
            // One album without its required keys rejects the whole text, not just that album.
            return m_present.mbid && m_present.folder && m_present.tracks;
        }
        if (m_level == Level::track) {
            m_level = Level::tracks;
            return m_trackHasFilename;
        }
        return false;
    }

    bool start_array(std::size_t) override
    {
        if (m_skipping > 0 || (m_key && !isTracksKey())) {
            if (m_skipping == 0 && !acceptsStructure())
                return false;
            ++m_skipping;
            return true;
        }
        if (m_level == Level::top) {
            m_level = Level::albums;
            return true;
        }
        if (m_level == Level::album && isTracksKey()) {
            // Without this the first track's "{" would be taken for the value of a key and be
            // refused.
            m_key.reset();
            m_present.tracks = true;
            m_level = Level::tracks;
            return true;
        }
        return false;
    }

    bool end_array() override
    {
        if (m_skipping > 0)
            return endSkipped();
        if (m_level == Level::tracks) {
            m_level = Level::album;
            return true;
        }
        if (m_level == Level::albums) {
            m_level = Level::done;
            return true;
        }
        return false;
    }

    bool key(string_t& name) override
    {
        // Names inside a skipped value are ignored; the key that led to it stays until endSkipped
        // clears it.
        if (m_skipping == 0)
            m_key = name;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool complete() const { return m_level == Level::done; }

private:
    // Where the parse stands: opening brackets lead from top through albums, album and tracks to
    // track, closing ones lead back, and the end of the outer array gives done.
    enum class Level { top, albums, album, tracks, track, done };

    // A plain value in one shape for every type, so that the field rules exist once. Only the
    // members that fit the kind are meaningful.
    struct Value {
        enum class Kind { null, integer, number, string, other };
        Kind kind = Kind::null;
        std::int64_t integer = 0;
        double number = 0;
        std::string* text = nullptr;
    };

    // Which required keys the current album has had. An empty text counts as present, which the
    // plain strings of the record could not tell from a missing one.
    struct Present {
        bool mbid = false;
        bool folder = false;
        bool tracks = false;
    };

    // The level matters: inside a track, "tracks" is an unknown key like any other.
    bool isTracksKey() const { return m_level == Level::album && m_key == "tracks"; }

    /// Whether the key may hold an object or an array, which is skipped: only a key this reader
    /// does not know, since every known one holds a plain value ("tracks" aside). Asked of the
    /// same rules that read the values, with a value of no type they take.
    bool acceptsStructure()
    {
        const std::string key = m_key.value_or("");
        const Value structure{Value::Kind::other};
        if (m_level == Level::album)
            return albumValue(key, structure);
        if (m_level == Level::track)
            return trackValue(key, structure);
        return false;
    }

    bool endSkipped()
    {
        if (--m_skipping == 0)
            m_key.reset();
        return true;
    }

    bool value(const Value& value)
    {
        if (m_skipping > 0)
            return true;
        // Takes the key away, so that it applies to this one value.
        const std::string key = std::exchange(m_key, std::nullopt).value_or("");
        if (m_level == Level::album)
            return albumValue(key, value);
        if (m_level == Level::track)
            return trackValue(key, value);
        return false; // a bare value where an album or a track belongs
    }

    // Null clears the field, so if a key is repeated, the later value wins.
    static bool assign(const Value& value, std::optional<std::string>& field)
    {
        if (value.kind == Value::Kind::null) {
            field.reset();
            return true;
        }
        if (value.kind != Value::Kind::string)
            return false;
        field = std::move(*value.text);
        return true;
    }

    static bool assign(const Value& value, std::optional<std::int64_t>& field)
    {
        if (value.kind == Value::Kind::null) {
            field.reset();
            return true;
        }
        // A fraction is refused even if it is zero: 16 is accepted for "bit_depth", 16.0 rejects
        // the text.
        if (value.kind != Value::Kind::integer)
            return false;
        field = value.integer;
        return true;
    }

    static bool assign(const Value& value, std::optional<double>& field)
    {
        if (value.kind == Value::Kind::null) {
            field.reset();
            return true;
        }
        // Both 44100 and 44100.0 are taken and give the same double.
        if (value.kind != Value::Kind::integer && value.kind != Value::Kind::number)
            return false;
        field = value.number;
        return true;
    }

    /// A required text: null counts as missing.
    static bool assignRequired(const Value& value, std::string& field, bool& present)
    {
        std::optional<std::string> text;
        if (!assign(value, text))
            return false;
        // A null passes here without an error; end_object then rejects the record, unless the key
        // came again with a text.
        present = text.has_value();
        field = text.value_or("");
        return true;
    }

    bool albumValue(const std::string& key, const Value& value)
    {
        // There is an album to refer to, since the level that leads here is set right after one is
        // appended.
        LocalLibraryManifestAlbum& album = albums.back();
        if (key == "index_version")
            return assign(value, album.indexVersion);
        if (key == "library_album_count")
            return assign(value, album.libraryAlbumCount);
        if (key == "album_name")
            return assign(value, album.albumName);
        if (key == "artist_name")
            return assign(value, album.artistName);
        if (key == "album_mbid")
            return assignRequired(value, album.albumMBID, m_present.mbid);
        if (key == "release_year")
            return assign(value, album.releaseYear);
        if (key == "country")
            return assign(value, album.country);
        if (key == "label")
            return assign(value, album.label);
        if (key == "media_format")
            return assign(value, album.mediaFormat);
        if (key == "folder_path")
            return assignRequired(value, album.folderPath, m_present.folder);
        if (key == "tracks") {
            m_present.tracks = false; // only an array will do, and null counts as missing
            return value.kind == Value::Kind::null;
        }
        // Unknown keys are accepted, so a file with additional fields still decodes.
        return true;
    }

    bool trackValue(const std::string& key, const Value& value)
    {
        LocalLibraryManifestTrack& track = albums.back().tracks.back();
        if (key == "filename")
            return assignRequired(value, track.filename, m_trackHasFilename);
        if (key == "title")
            return assign(value, track.title);
        if (key == "track_mbid")
            return assign(value, track.trackMBID);
        if (key == "release_track_mbid")
            return assign(value, track.releaseTrackMBID);
        if (key == "codec")
            return assign(value, track.codec);
        if (key == "bit_depth")
            return assign(value, track.bitDepth);
        if (key == "sample_rate")
            return assign(value, track.sampleRate);
        if (key == "bitrate")
            return assign(value, track.bitrate);
        if (key == "channels")
            return assign(value, track.channels);
        if (key == "file_size")
            return assign(value, track.fileSize);
        if (key == "modified_ns")
            return assign(value, track.modifiedNS);
        if (key == "modified_at")
            return assign(value, track.modifiedAt);
        return true;
    }

    Level m_level = Level::top;
    /// The key whose value comes next; an empty name is a key too.
    std::optional<std::string> m_key;
    // Objects and arrays now open within a skipped value; 0 while the content is being read.
    std::size_t m_skipping = 0;
    Present m_present;
    bool m_trackHasFilename = false;
};

} // namespace

std::string encodeAlbum(const LocalLibraryManifestAlbum& album)
{
    // Estimates, not limits: twelve tracks reserve 6600 bytes, and a longer text just grows the
    // buffer.
    ManifestWriter writer(600 + album.tracks.size() * 500);
    writer.album(album);
    return std::string(writer.text()); // exactly as long as it is: thousands of them are kept
}

std::string encodeEntries(const std::vector<ManifestEntry>& entries)
{
    // The same bytes the writer gives for an empty array.
    if (entries.empty())
        return "[]";
    const auto textOf = [](const ManifestEntry& entry) -> std::string_view {
        // Entries only point to a kept album, so the index that owns it must outlive this call.
        if (const auto* kept = std::get_if<KeptManifestAlbum>(&entry))
            return kept->album->text;
        return std::get<std::string>(entry);
    };
    constexpr std::size_t kIndentAndSeparator = 4;
    constexpr std::size_t kLongestCount = 20;
    // Three bytes for the outer brackets and the first line break. Each entry adds its text, four
    // bytes for indent and separator, and 20 for the longest count, so the reserve is an upper
    // bound: two new albums of 700 bytes reserve 1451 and use 1410.
    std::size_t size = 3;
    for (const auto& entry : entries)
        size += textOf(entry).size() + kIndentAndSeparator + kLongestCount;
    std::string text;
    text.reserve(size);
    text += "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += "  ";
        const std::string_view album = textOf(entries[i]);
        if (const auto* kept = std::get_if<KeptManifestAlbum>(&entries[i])) {
            // The distance between the two pointers is the count's offset, which holds only while
            // albumCount is a view into that same text. With 98 there and a new count of 101, the
            // text up to the digits is copied, then "101", then everything after the old digits,
            // so the count may change its length.
            const auto countAt = static_cast<std::size_t>(kept->album->albumCount.data() - album.data());
            text += album.substr(0, countAt);
            appendDecimal(text, kept->libraryAlbumCount);
            text += album.substr(countAt + kept->album->albumCount.size());
        } else {
            text += album;
        }
        text += i + 1 < entries.size() ? ",\n" : "\n";
    }
    text += ']';
    return text;
}

std::string encode(const std::vector<LocalLibraryManifestAlbum>& albums)
{
    std::vector<ManifestEntry> entries;
    entries.reserve(albums.size());
    // Going through the same two steps as an index run keeps the bytes equal, however the albums
    // reach encodeEntries.
    for (const auto& album : albums)
        entries.emplace_back(encodeAlbum(album));
    return encodeEntries(entries);
}

std::optional<std::vector<LocalLibraryManifestAlbum>> decode(std::string_view text)
{
    ManifestReader reader;
    // The parser also refuses anything but white space after the array. An empty array is a valid
    // index and gives an empty vector, not nullopt.
    if (!Json::sax_parse(text, &reader) || !reader.complete())
        return std::nullopt;
    return std::move(reader.albums);
}

} // namespace vellora::LocalLibraryManifest

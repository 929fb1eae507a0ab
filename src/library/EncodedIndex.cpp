/*
 * Splits the text of an encoded album index into its albums and picks a few values out of each,
 * without building a JSON tree. scanEncoded runs one EncodedScanner, whose single cursor moves
 * forward while albums() calls object() for each album and, by way of tracks(), for each track.
 * The rule tables fix the keys' order and kinds; object() hands each value to albumValue or
 * trackValue, which stores it or merely checks it. The first part to answer false ends the scan
 * with no result, so no caller gets half an index.
 */
#include "EncodedIndex.h"

#include "platform/text/UnicodeText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vellora::LocalLibraryManifest {

namespace {

// An integer must fit std::int64_t, and a number must show a point or an exponent: 44100 is
// refused as a number and 44100.0 as an integer.
enum class ValueType { integer, number, text, tracks };

struct FieldRule {
    std::string_view key;
    ValueType type;
    bool required = false;
};

// The keys in the order the encoder writes them. A kept album's count is replaced in its text, so
// the count must be there to keep it.
constexpr std::array kAlbumFields{
    FieldRule{"index_version", ValueType::integer},
    FieldRule{"library_album_count", ValueType::integer, true},
    FieldRule{"album_name", ValueType::text},
    FieldRule{"artist_name", ValueType::text},
    FieldRule{"album_mbid", ValueType::text, true},
    FieldRule{"release_year", ValueType::text},
    FieldRule{"country", ValueType::text},
    FieldRule{"label", ValueType::text},
    FieldRule{"media_format", ValueType::text},
    FieldRule{"folder_path", ValueType::text, true},
    FieldRule{"tracks", ValueType::tracks, true},
};

// trackValue hands out `filename`, `file_size` and `modified_ns`; the other values are checked and
// dropped. A key that is not required may be absent but may not come out of turn.
constexpr std::array kTrackFields{
    FieldRule{"filename", ValueType::text, true},
    FieldRule{"title", ValueType::text},
    FieldRule{"track_mbid", ValueType::text},
    FieldRule{"release_track_mbid", ValueType::text},
    FieldRule{"codec", ValueType::text},
    FieldRule{"bit_depth", ValueType::integer},
    FieldRule{"sample_rate", ValueType::number},
    FieldRule{"bitrate", ValueType::number},
    FieldRule{"channels", ValueType::integer},
    FieldRule{"file_size", ValueType::integer},
    FieldRule{"modified_ns", ValueType::integer},
    FieldRule{"modified_at", ValueType::text},
};

/// Reads the text strictly in the encoder's own layout: every byte is checked against what the
/// encoder would have written for the values found, so the text of an album taken from here is
/// the text encoding that album gives. Anything else, however valid as JSON, is refused.
class EncodedScanner {
public:
    explicit EncodedScanner(std::string_view text)
        : m_text(text)
    {
    }

    std::optional<std::vector<EncodedIndexAlbum>> albums()
    {
        std::vector<EncodedIndexAlbum> albums;
        // An empty index is a result, unlike the nullopt of a refused text. It has this one
        // spelling: brackets with a line break between them are refused.
        if (m_text == "[]")
            return albums;
        // Checking the encoding once for the whole text lets text() pass bytes from 0x80 up
        // without a look.
        if (!UnicodeText::isValid(m_text) || !literal("[\n"))
            return std::nullopt;
        do {
            auto& album = albums.emplace_back();
            if (!indent(1))
                return std::nullopt;
            // Set after the indent, and the end is taken before the comma, so the album's text
            // runs from its opening brace to its closing one.
            const std::size_t begin = m_at;
            if (!object(1, kAlbumFields, [&](const FieldRule& rule) { return albumValue(album, rule); }))
                return std::nullopt;
            album.text = m_text.substr(begin, m_at - begin);
        } while (literal(",\n"));
        if (!literal("\n]") || m_at != m_text.size())
            return std::nullopt;
        return albums;
    }

private:
    /// An object whose members each stand on their own line at `depth` + 1, keys in the order of
    /// `rules`, each required one present; `readValue` reads the value of the key's rule.
    template <std::size_t Count, typename ReadValue>
    bool object(std::size_t depth, const std::array<FieldRule, Count>& rules, ReadValue readValue)
    {
        if (!literal("{"))
            return false;
        // `next` only moves forward, which refuses repeated and misplaced keys. After
        // `library_album_count` it is 2; a second one would be sought from there and fail at the
        // required `album_mbid`, index 4.
        std::size_t next = 0;
        do {
            if (!literal("\n") || !indent(depth + 1) || !literal("\""))
                return false;
            const std::size_t keyEnd = m_text.find('"', m_at);
            if (keyEnd == std::string_view::npos)
                return false;
            const std::string_view key = m_text.substr(m_at, keyEnd - m_at);
            m_at = keyEnd + 1;
            for (; next < Count && rules[next].key != key; ++next) {
                if (rules[next].required)
                    return false;
            }
            // Reaching Count means that the key is unknown or that its turn has passed.
            if (next == Count || !literal(": ") || !readValue(rules[next]))
                return false;
            ++next;
        } while (literal(","));
        // Catches required keys missing at the end, such as an album that stops before `tracks`.
        for (; next < Count; ++next) {
            if (rules[next].required)
                return false;
        }
        return literal("\n") && indent(depth) && literal("}");
    }

    bool albumValue(EncodedIndexAlbum& album, const FieldRule& rule)
    {
        const std::string_view key = rule.key;
        if (key == "index_version")
            return integer(album.indexVersion);
        if (key == "library_album_count") {
            // Keeps the count's own characters; the parsed number serves the check alone.
            const std::size_t begin = m_at;
            std::optional<std::int64_t> count;
            if (!integer(count))
                return false;
            album.albumCount = m_text.substr(begin, m_at - begin);
            return true;
        }
        if (key == "folder_path")
            return text(&album.folderPath);
        if (key == "tracks")
            return tracks(album.tracks);
        return skipped(rule.type);
    }

    bool trackValue(EncodedIndexTrack& track, const FieldRule& rule)
    {
        const std::string_view key = rule.key;
        if (key == "filename")
            return text(&track.filename);
        if (key == "file_size")
            return integer(track.fileSize);
        if (key == "modified_ns")
            return integer(track.modifiedNS);
        return skipped(rule.type);
    }

    // Checks a value that nobody asked for as strictly as a stored one, since it is part of the
    // album's text.
    bool skipped(ValueType type)
    {
        std::optional<std::int64_t> integerValue;
        switch (type) {
        case ValueType::integer:
            return integer(integerValue);
        case ValueType::number:
            return number();
        case ValueType::text:
            return text(nullptr);
        case ValueType::tracks:
            break; // only an album has tracks, and reads them itself
        }
        return false;
    }

    // An album's members are indented by four spaces, so its tracks open at depth 3 with six,
    // their members stand at eight, and the closing bracket returns to four.
    bool tracks(std::vector<EncodedIndexTrack>& tracks)
    {
        if (literal("[]"))
            return true;
        if (!literal("[\n"))
            return false;
        do {
            auto& track = tracks.emplace_back();
            if (!indent(3) || !object(3, kTrackFields, [&](const FieldRule& rule) { return trackValue(track, rule); }))
                return false;
        } while (literal(",\n"));
        return literal("\n") && indent(2) && literal("]");
    }

    /// A whole number as std::to_chars writes it.
    bool integer(std::optional<std::int64_t>& value)
    {
        // An empty run, as `null` would give, fails in from_chars, and so does a value too large
        // for 64 bits. Writing the number out again then refuses "007" and "-0", which come back
        // as "7" and "0".
        const std::string_view digits = run("-0123456789");
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (error != std::errc() || end != digits.data() + digits.size())
            return false;
        std::array<char, 24> canonical{};
        const auto canonicalEnd = std::to_chars(canonical.data(), canonical.data() + canonical.size(), parsed).ptr;
        if (digits != std::string_view(canonical.data(), static_cast<std::size_t>(canonicalEnd - canonical.data())))
            return false;
        value = parsed;
        return true;
    }

    /// A finite double as the encoder writes it: std::to_chars's shortest form, with ".0" when that
    /// has neither a point nor an exponent.
    bool number()
    {
        const std::string_view digits = run("+-.0123456789eE");
        double parsed = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(parsed))
            return false;
        std::array<char, 32> canonical{};
        const auto canonicalEnd = std::to_chars(canonical.data(), canonical.data() + canonical.size(), parsed).ptr;
        const std::string_view shortest(canonical.data(), static_cast<std::size_t>(canonicalEnd - canonical.data()));
        // The shortest form can be an exponent: 100000 is written "1e+05" and must stand like
        // that, without ".0".
        if (shortest.find_first_of(".e") != std::string_view::npos)
            return digits == shortest;
        // For 44100 the shortest form has five characters, so "44100.0" with seven passes, while
        // "44100" and "44100.00" do not.
        return digits.size() == shortest.size() + 2 && digits.starts_with(shortest) && digits.ends_with(".0");
    }

    /// A quoted text with only the escapes the encoder writes; its value goes to `value` when given.
    bool text(std::string* value)
    {
        if (!literal("\""))
            return false;
        // `plainFrom` marks the start of the plain stretch not yet copied; it is appended in one
        // piece when a quote or an escape ends it. `value` is appended to, never cleared, so it
        // should start empty.
        for (std::size_t plainFrom = m_at; m_at < m_text.size(); ++m_at) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be taken for control characters.
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            if (value)
                value->append(m_text, plainFrom, m_at - plainFrom);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c != '\\' || m_at + 1 >= m_text.size())
                return false;
            const auto escaped = unescaped(m_text.substr(m_at + 1));
            if (!escaped)
                return false;
            if (value)
                value->push_back(escaped->character);
            // Stops on the escape's last character, and the loop's own step then leaves it. In
            // a\nb the backslash is at 1, so the cursor goes to 2 and the next plain stretch
            // starts at 3, with the b.
            m_at += escaped->length;
            plainFrom = m_at + 1;
        }
        return false;
    }

    struct Escape {
        char character;
        std::size_t length; // after the backslash
    };

    // `rest` starts after the backslash and must not be empty; text() makes sure of that before
    // the call.
    static std::optional<Escape> unescaped(std::string_view rest)
    {
        static constexpr std::string_view kShort = "\"\\bfnrt";
        static constexpr std::string_view kShortValues = "\"\\\b\f\n\r\t";
        // The two strings match by position: `n` is at index 4 in the first, and the line feed at
        // index 4 in the second.
        if (const auto found = kShort.find(rest.front()); found != std::string_view::npos)
            return Escape{kShortValues[found], 1};
        // Every other control character, as "\u%04x" writes it: lower-case, and never one of the above.
        if (!rest.starts_with("u00") || rest.size() < 5)
            return std::nullopt;
        const auto hex = [](char digit) -> int {
            if (digit >= '0' && digit <= '9')
                return digit - '0';
            return digit >= 'a' && digit <= 'f' ? digit - 'a' + 10 : -1;
        };
        const int high = hex(rest[3]);
        const int low = hex(rest[4]);
        if (high < 0 || high > 1 || low < 0)
            return std::nullopt;
        const auto character = static_cast<char>(high * 16 + low);
        if (kShortValues.find(character) != std::string_view::npos)
            return std::nullopt;
        return Escape{character, 5};
    }

    // May return an empty run; integer() and number() refuse that when parsing.
    std::string_view run(std::string_view characters)
    {
        const std::size_t begin = m_at;
        while (m_at < m_text.size() && characters.find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
        return m_text.substr(begin, m_at - begin);
    }

    // Leaves the cursor in place on a mismatch, so the loops above can try for a comma and then go
    // on to the closing bracket from the same spot.
    bool literal(std::string_view expected)
    {
        if (m_text.substr(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    // Asks for exactly `width` spaces followed by another character; one space more is refused,
    // and so is a text that ends after them.
    bool indent(std::size_t depth)
    {
        const std::size_t width = 2 * depth;
        if (m_text.size() - m_at < width || m_text.find_first_not_of(' ', m_at) != m_at + width)
            return false;
        m_at += width;
        return true;
    }

    std::string_view m_text;
    // Never passes the end of the text, which both substr and the subtraction in indent() rely on.
    std::size_t m_at = 0;
};

} // namespace

std::optional<std::vector<EncodedIndexAlbum>> scanEncoded(std::string_view text)
{
    return EncodedScanner(text).albums();
}

} // namespace vellora::LocalLibraryManifest

// The MP4 half of the fast reader: the box tree of an m4a file, the first sound track's sample
// description and the item list that holds its tags.
#include "FastAudioMetadataReader.h"
#include "MusicLibraryIndexError.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <cstring>

namespace vellora::FastAudioMetadataReader {

namespace {

/// Text items larger than this are damaged or hostile; they are skipped, not read.
constexpr std::uint64_t kLargestTextPayload = std::uint64_t{1024} * 1024;

// The array of five is four characters and the closing null, so a literal of another length does
// not compile. Only four are compared, as the type in a box has no null.
bool hasType(const MP4Box& box, const char (&type)[5])
{
    return std::memcmp(box.type.data(), type, 4) == 0;
}

// Cannot wrap around for a box from findBox, which turns away sizes smaller than the box's own
// header.
std::uint64_t payloadSize(const MP4Box& box)
{
    return box.end - box.payloadStart;
}

/// Up to `count` bytes from the start of the payload.
std::string readPayloadPrefix(BinaryReader& reader, const MP4Box& box, std::uint64_t count)
{
    reader.seek(box.payloadStart);
    // A short box gives fewer bytes than asked for, so callers check the length before they use
    // fixed offsets.
    return reader.read(std::min(count, payloadSize(box)));
}

// Reads the whole payload whatever its size; readTextPayload checks the limit before calling it.
std::string readPayload(BinaryReader& reader, const MP4Box& box)
{
    reader.seek(box.payloadStart);
    return reader.read(payloadSize(box));
}

// Pairs the type of an MP4 item with the lower-case key under which the scanner looks up the tag.
struct ItemKey {
    char type[5];
    const char* key;
};

// "\xA9" is the byte that stands for © in item types; the keys hold it as UTF-8.
// clang-format off
constexpr ItemKey kItemKeys[] = {
    {"\xA9" "nam", "\xC2\xA9" "nam"},
    {"\xA9" "alb", "\xC2\xA9" "alb"},
    {"aART", "aart"},
    {"\xA9" "ART", "\xC2\xA9" "art"},
    {"\xA9" "day", "\xC2\xA9" "day"},
};
// clang-format on

const char* keyForItem(const MP4Box& item)
{
    // A null result means the type is not in the table. That includes "----", which readItemList
    // handles on its own.
    for (const auto& entry : kItemKeys) {
        if (hasType(item, entry.type))
            return entry.key;
    }
    return nullptr;
}

// Strict: an odd number of bytes or a surrogate without its partner gives no text at all. Empty
// input gives empty text, which is not a failure.
std::optional<std::u32string> decodeUtf16(const std::string& bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::size_t start = 0;
    bool bigEndian = true; // without a byte-order mark: MP4 text is big-endian
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        // FE FF marks big-endian and FF FE little-endian text. The mark is skipped, so it does not
        // become a character.
        if ((first == 0xFE && second == 0xFF) || (first == 0xFF && second == 0xFE)) {
            bigEndian = first == 0xFE;
            start = 2;
        }
    }
    std::u32string text;
    for (std::size_t i = start; i < bytes.size(); i += 2) {
        const auto unit = static_cast<char32_t>(bigEndian ? readBigEndian(bytes, i, 2) : readLittleEndian(bytes, i, 2));
        // A high surrogate needs two more bytes after its own two, hence the check of i + 3.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size())
                return std::nullopt;
            const auto low
                = static_cast<char32_t>(bigEndian ? readBigEndian(bytes, i + 2, 2) : readLittleEndian(bytes, i + 2, 2));
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which
            // is 0x1F600.
            text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            // Steps over the low half; the loop's own step covers the high half.
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            text.push_back(unit);
        }
    }
    return text;
}

// Passes a failed decoding on as no value, which keeps it apart from text that is empty after
// trimming.
std::optional<std::string> trimmedText(const std::optional<std::u32string>& text)
{
    if (!text)
        return std::nullopt;
    return UnicodeText::encode(UnicodeText::trimmedOfControls(*text));
}

// An unlisted type becomes its own name in capitals, so "ec-3" is reported as "EC-3".
std::string codecFor(const MP4Box& entry)
{
    if (hasType(entry, "alac"))
        return "ALAC";
    if (hasType(entry, "mp4a"))
        return "AAC";
    // ISO Latin-1: every byte is the code point of the same value.
    std::u32string upper;
    for (const char byte : entry.type) {
        const char32_t c = static_cast<unsigned char>(byte);
        upper.push_back(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    return UnicodeText::encode(upper);
}

// Fills in the properties from the general fields of the entry first, then lets the codec's own
// box replace or complete them.
void readSampleEntry(BinaryReader& reader, const MP4Box& entry, ParsedMetadata& metadata)
{
    metadata.codec = codecFor(entry);
    const std::string fields = readPayloadPrefix(reader, entry, 28);
    if (fields.size() == 28) {
        metadata.channels = static_cast<std::int64_t>(readBigEndian(fields, 16, 2));
        metadata.bitDepth = static_cast<std::int64_t>(readBigEndian(fields, 18, 2));
        // The rate is a 16.16 fixed-point number and only its whole part is read: AC 44 00 00
        // gives 44100. Rates above 65535 do not fit in this field.
        metadata.sampleRate = static_cast<double>(readBigEndian(fields, 24, 2));
    }
    // Child boxes follow the 28 bytes of fixed fields. For the two codecs below, an entry shorter
    // than that makes findChild throw, because the range would start after its end.
    const std::uint64_t childrenStart = entry.payloadStart + 28;
    if (hasType(entry, "alac")) {
        // The configuration box has the same type as the entry that holds it. Its values replace
        // the general ones and its rate has four bytes, so 00 01 77 00 gives 96000. If the box is
        // short or its version byte is not 0, the general values stay.
        if (const auto cookie = findChild(reader, childrenStart, entry.end, "alac")) {
            const std::string config = readPayloadPrefix(reader, *cookie, 28);
            if (config.size() == 28 && config[8] == 0) {
                metadata.bitDepth = static_cast<unsigned char>(config[9]);
                metadata.channels = static_cast<unsigned char>(config[13]);
                metadata.bitrate = static_cast<double>(readBigEndian(config, 20, 4));
                metadata.sampleRate = static_cast<double>(readBigEndian(config, 24, 4));
            }
        }
    } else if (hasType(entry, "mp4a")) {
        // The last four of the twelve bytes are the average bitrate. Without this box the bitrate
        // is left as it was.
        if (const auto rates = findChild(reader, childrenStart, entry.end, "btrt")) {
            const std::string values = readPayloadPrefix(reader, *rates, 12);
            if (values.size() == 12)
                metadata.bitrate = static_cast<double>(readBigEndian(values, 8, 4));
        }
    }
}

/// The first sample entry of a sound track, or none when the track is not one.
std::optional<MP4Box> soundSampleEntry(BinaryReader& reader, const MP4Box& track)
{
    // The descent goes through mdia, then minf, stbl and stsd, one level at a time. A missing box
    // means no entry, while a damaged one throws from findBox.
    const auto mdia = findChild(reader, track.payloadStart, track.end, "mdia");
    if (!mdia)
        return std::nullopt;
    const auto hdlr = findChild(reader, mdia->payloadStart, mdia->end, "hdlr");
    if (!hdlr)
        return std::nullopt;
    // The handler type follows four bytes of version and flags and four more bytes; "soun" marks a
    // sound track.
    const std::string handler = readPayloadPrefix(reader, *hdlr, 12);
    if (handler.size() < 12 || handler.compare(8, 4, "soun") != 0)
        return std::nullopt;
    const auto minf = findChild(reader, mdia->payloadStart, mdia->end, "minf");
    const auto stbl = minf ? findChild(reader, minf->payloadStart, minf->end, "stbl") : std::nullopt;
    const auto stsd = stbl ? findChild(reader, stbl->payloadStart, stbl->end, "stsd") : std::nullopt;
    if (!stsd)
        return std::nullopt;
    // Eight bytes of version, flags and entry count come before the entries. The visitor accepts
    // any box, so the first entry is the one returned.
    return findBox(reader, stsd->payloadStart + 8, stsd->end, [](const MP4Box&) { return true; });
}

void readAudioProperties(BinaryReader& reader, const MP4Box& moov, ParsedMetadata& metadata)
{
    // Accepting a track stops further visits, so a second sound track cannot overwrite the first
    // one's values. Tracks without a sound entry are passed over, and if none has one the metadata
    // stays as parseMP4 set it up.
    findBox(reader, moov.payloadStart, moov.end, [&](const MP4Box& box) {
        if (!hasType(box, "trak"))
            return false;
        const auto entry = soundSampleEntry(reader, box);
        if (entry)
            readSampleEntry(reader, *entry, metadata);
        return entry.has_value();
    });
}

/// Real files hold the item list three levels down (moov, udta, meta); a hostile one may nest
/// boxes a hundred thousand deep.
constexpr int kDeepestItemList = 8;

// Searches depth first and returns the first item list it meets, going down only into moov, udta
// and meta boxes.
std::optional<MP4Box> findItemList(
    BinaryReader& reader, std::uint64_t start, std::uint64_t end, const MP4Box* parent, int depth = 0)
{
    // A meta box has four bytes of version and flags before its children; without this step they
    // would be read as the start of a box header.
    if (parent && hasType(*parent, "meta"))
        start += 4;
    // The contents of moov are depth 0, of udta 1 and of meta 2, so the usual layout is far below
    // the limit. Deeper nesting counts as having no item list and does not throw, which also
    // bounds the recursion.
    if (depth > kDeepestItemList)
        return std::nullopt;
    std::optional<MP4Box> itemList;
    findBox(reader, start, end, [&](const MP4Box& box) {
        if (hasType(box, "ilst"))
            itemList = box;
        else if (hasType(box, "moov") || hasType(box, "udta") || hasType(box, "meta"))
            itemList = findItemList(reader, box.payloadStart, box.end, &box, depth + 1);
        return itemList.has_value();
    });
    return itemList;
}

// An oversized item gives no value instead of an error, so the other tags of the file are still
// read. Exactly 1 MiB is still accepted.
std::optional<std::string> readTextPayload(BinaryReader& reader, const MP4Box& box)
{
    if (payloadSize(box) > kLargestTextPayload)
        return std::nullopt;
    return readPayload(reader, box);
}

// Handles items that carry their own tag name in a child box. An item without a name or data box,
// or with text that cannot be decoded, adds no tag.
void readFreeformItem(BinaryReader& reader, const MP4Box& item, ParsedMetadata& metadata)
{
    const auto name = findChild(reader, item.payloadStart, item.end, "name");
    if (!name)
        return;
    const auto namePayload = readTextPayload(reader, *name);
    // The text of the name starts after four bytes of version and flags. This check keeps the
    // substr(4) below within the payload, as it throws when the start is past the end.
    if (!namePayload || namePayload->size() <= 3)
        return;
    const auto data = findChild(reader, item.payloadStart, item.end, "data");
    if (!data)
        return;
    const auto dataPayload = readTextPayload(reader, *data);
    if (!dataPayload)
        return;
    const auto key = trimmedText(UnicodeText::decode(std::string_view(*namePayload).substr(4)));
    const auto value = decodeDataPayload(*dataPayload);
    if (key && value)
        appendTag(*key, *value, metadata.tags);
}

void readItemList(BinaryReader& reader, const MP4Box& itemList, ParsedMetadata& metadata)
{
    // The visitor returns false for each item, so findBox goes through the whole list and its
    // result is not needed.
    findBox(reader, itemList.payloadStart, itemList.end, [&](const MP4Box& item) {
        if (const char* key = keyForItem(item)) {
            const auto data = findChild(reader, item.payloadStart, item.end, "data");
            const auto payload = data ? readTextPayload(reader, *data) : std::nullopt;
            // An item without data, with too much of it or with undecodable text is skipped on its
            // own.
            if (const auto value = payload ? decodeDataPayload(*payload) : std::nullopt)
                appendTag(key, *value, metadata.tags);
        } else if (hasType(item, "----")) {
            readFreeformItem(reader, item, metadata);
        }
        return false;
    });
}

} // namespace

// Walks the boxes that lie side by side in the range and returns the first one the visitor
// accepts; it does not look inside them. After a match the visitor is not called again.
std::optional<MP4Box> findBox(
    BinaryReader& reader, std::uint64_t start, std::uint64_t end, const std::function<bool(const MP4Box&)>& visit)
{
    if (end < start || end > reader.fileSize())
        throw MusicLibraryIndexError("Invalid MP4 container range");
    // The boxes after the one found are walked too, headers only: a range holding a box that
    // does not fit is damaged wherever that box lies.
    std::optional<MP4Box> found;
    std::uint64_t position = start;
    // Position never passes the end, so the subtraction cannot wrap around. Fewer than eight bytes
    // at the end cannot hold a header and are ignored.
    while (end - position >= 8) {
        // Needed on every turn, because a visitor may have moved the reader into the box's
        // contents.
        reader.seek(position);
        const std::string header = reader.read(8);
        std::uint64_t size = readBigEndian(header, 0, 4);
        std::uint64_t headerLength = 8;
        // Size 0 means that the box reaches to the end of the range. Size 1 means that the real
        // size is in the next eight bytes, which makes the header 16 bytes long.
        if (size == 0) {
            size = end - position;
        } else if (size == 1) {
            size = readUInt64BigEndian(reader.read(8), 0);
            headerLength = 16;
        }
        // The lower bound makes each turn move forward, so the walk ends. Comparing with the space
        // left, not with position + size, avoids overflow for huge 64-bit sizes.
        if (size < headerLength || size > end - position)
            throw MusicLibraryIndexError("Invalid MP4 box structure");
        // Both are positions in the file: a box at 100 with size 24 and the short header has its
        // payload from 108 to 124.
        MP4Box box{.payloadStart = position + headerLength, .end = position + size};
        std::memcpy(box.type.data(), header.data() + 4, 4);
        position += size;
        if (!found && visit(box))
            found = box;
    }
    return found;
}

std::optional<MP4Box> findChild(BinaryReader& reader, std::uint64_t start, std::uint64_t end, const char (&type)[5])
{
    return findBox(reader, start, end, [&](const MP4Box& box) { return hasType(box, type); });
}

// The text follows eight bytes that are not interpreted here. UTF-8 is tried first and UTF-16 only
// when that fails; empty UTF-8 text counts as a result and does not lead to the second attempt.
std::optional<std::string> decodeDataPayload(const std::string& payload)
{
    if (payload.size() < 8)
        return std::nullopt;
    const std::string text = payload.substr(8);
    if (auto utf8 = trimmedText(UnicodeText::decode(text)))
        return utf8;
    return trimmedText(decodeUtf16(text));
}

// Errors thrown here are caught by the scanner's readFile, which then turns to the media library.
ParsedMetadata parseMP4(const std::filesystem::path& path, std::int64_t /*listedSize*/)
{
    BinaryReader reader(path);
    // Only box headers are read at the top level, so the audio data is stepped over and not
    // loaded.
    const auto moov = findChild(reader, 0, reader.fileSize(), "moov");
    if (!moov)
        throw MusicLibraryIndexError("M4A file has no moov atom");
    // This codec name remains if no sound track is found.
    ParsedMetadata metadata{.codec = "M4A"};
    readAudioProperties(reader, *moov, metadata);
    // A file without an item list is accepted: its tags stay empty and the scanner takes the title
    // from the file name.
    if (const auto itemList = findItemList(reader, moov->payloadStart, moov->end, &*moov))
        readItemList(reader, *itemList, metadata);
    return metadata;
}

} // namespace vellora::FastAudioMetadataReader

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellora {

/// Reads one file by absolute offsets, refusing any read or seek past its end before it
/// touches the file, so a damaged length can never make a parser allocate or read blindly.
/// Small reads are served from one aligned block read ahead, since parsers read a few bytes at
/// a time and a system call per header would cost more than the parsing.
class BinaryReader {
public:
    /// Throws std::system_error naming the call and the path when the file cannot be opened.
    explicit BinaryReader(const std::filesystem::path& path);
    ~BinaryReader();
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    /// Exactly `count` bytes from the current offset. Throws MusicLibraryIndexError
    /// ("Unexpected end of audio file") when fewer remain or the read comes back short.
    std::string read(std::uint64_t count);

    /// Moves to an absolute offset; the end of the file itself is allowed.
    void seek(std::uint64_t target);

    std::uint64_t fileSize() const { return m_fileSize; }
    std::uint64_t offset() const { return m_offset; }
    std::uint64_t remaining() const { return m_fileSize - m_offset; }

private:
    static constexpr std::uint64_t kBlockSize = 4096;

    /// Copies [offset, offset + count) of the file into `destination`.
    void readAt(std::uint64_t offset, char* destination, std::uint64_t count);
    void fill(std::uint64_t blockStart);

    std::string m_block;
    std::uint64_t m_blockStart = 0;
    int m_descriptor = -1;
    std::string m_path;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_offset = 0;
};

/// The eight bytes from `index` as one big-endian number.
std::uint64_t readUInt64BigEndian(const std::string& bytes, std::size_t index);

/// Big-endian and little-endian numbers of `width` bytes from `index`.
std::uint64_t readBigEndian(const std::string& bytes, std::size_t index, std::size_t width);
std::uint64_t readLittleEndian(const std::string& bytes, std::size_t index, std::size_t width);

} // namespace vellora

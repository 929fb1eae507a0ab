/*
 * Reads a file at a movable offset, serving small reads from one cached block and others straight
 * from the descriptor. The size is taken once on opening and bounds `read` and `seek`; running
 * past the end throws `MusicLibraryIndexError`. The free functions decode integers from the bytes
 * read.
 */
#include "BinaryReader.h"

#include "MusicLibraryIndexError.h"
#include "platform/SystemCall.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

[[noreturn]] void failEndOfFile()
{
    throw MusicLibraryIndexError("Unexpected end of audio file");
}

} // namespace

BinaryReader::BinaryReader(const std::filesystem::path& path)
    : m_path(path.string())
{
    m_descriptor = retryOnInterrupt([&] { return ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (m_descriptor < 0)
        throw systemError("open", m_path);
    struct stat status { };
    if (::fstat(m_descriptor, &status) != 0) {
        // Saved first, since `close` may change `errno`. The destructor does not run when the
        // constructor throws, so the descriptor is closed here.
        const int error = errno;
        ::close(m_descriptor);
        throw systemError("fstat", m_path, error);
    }
    m_fileSize = static_cast<std::uint64_t>(status.st_size);
}

BinaryReader::~BinaryReader()
{
    ::close(m_descriptor);
}

std::string BinaryReader::read(std::uint64_t count)
{
    // Checked before allocating, so a huge length taken from a damaged file cannot reserve memory.
    if (count > remaining())
        failEndOfFile();
    std::string bytes(static_cast<std::size_t>(count), '\0');
    const std::uint64_t blockStart = m_offset - m_offset % kBlockSize;
    // Only a read lying wholly within one aligned block uses the cache; one that crosses a
    // boundary goes directly to the file.
    if (count <= kBlockSize && m_offset + count <= blockStart + kBlockSize) {
        if (m_block.empty() || m_blockStart != blockStart)
            fill(blockStart);
        if (m_offset + count - blockStart > m_block.size())
            failEndOfFile(); // the file shrank under us
        std::copy_n(m_block.data() + (m_offset - blockStart), count, bytes.data());
    } else {
        readAt(m_offset, bytes.data(), count);
    }
    // Moves only after success, so a failed read leaves the offset where it was.
    m_offset += count;
    return bytes;
}

void BinaryReader::fill(std::uint64_t blockStart)
{
    // The last block is cut at the end of the file.
    m_block.resize(static_cast<std::size_t>(std::min(kBlockSize, m_fileSize - blockStart)));
    m_blockStart = blockStart;
    try {
        readAt(blockStart, m_block.data(), m_block.size());
    } catch (...) {
        // An empty block counts as not loaded, so half-read bytes are never served later.
        m_block.clear();
        throw;
    }
}

void BinaryReader::readAt(std::uint64_t offset, char* destination, std::uint64_t count)
{
    std::uint64_t done = 0;
    while (done < count) {
        // `pread` may return fewer bytes than asked, hence the loop.
        const ssize_t got = retryOnInterrupt(
            [&] { return ::pread(m_descriptor, destination + done, count - done, static_cast<off_t>(offset + done)); });
        if (got < 0)
            throw systemError("pread", m_path);
        if (got == 0)
            failEndOfFile(); // the file shrank under us
        done += static_cast<std::uint64_t>(got);
    }
}

void BinaryReader::seek(std::uint64_t target)
{
    // The end itself is a valid target; nothing remains to be read there.
    if (target > m_fileSize)
        failEndOfFile();
    m_offset = target;
}

// Bytes 01 02 give 258 here and 513 in little-endian order. An index past the end throws
// `std::out_of_range` through `at`.
std::uint64_t readBigEndian(const std::string& bytes, std::size_t index, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(index + i));
    return value;
}

std::uint64_t readLittleEndian(const std::string& bytes, std::size_t index, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i > 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(index + i - 1));
    return value;
}

std::uint64_t readUInt64BigEndian(const std::string& bytes, std::size_t index)
{
    return readBigEndian(bytes, index, 8);
}

} // namespace vellora

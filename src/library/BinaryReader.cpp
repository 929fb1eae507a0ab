#include "BinaryReader.h"

#include "MusicLibraryIndexError.h"
#include "platform/SystemCall.h"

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
    if (count > remaining())
        failEndOfFile();
    std::string bytes(static_cast<std::size_t>(count), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = retryOnInterrupt([&] {
            return ::pread(m_descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(m_offset + done));
        });
        if (got < 0)
            throw systemError("pread", m_path);
        if (got == 0)
            failEndOfFile(); // the file shrank under us
        done += static_cast<std::size_t>(got);
    }
    m_offset += count;
    return bytes;
}

void BinaryReader::seek(std::uint64_t target)
{
    if (target > m_fileSize)
        failEndOfFile();
    m_offset = target;
}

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

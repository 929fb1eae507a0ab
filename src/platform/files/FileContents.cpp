#include "FileContents.h"

#include "platform/SystemCall.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

/// A regular file opened for reading, closed when it goes.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path)
        // Not blocking: a FIFO or device in the file's place must not hang the reader; it is
        // refused as not a regular file.
        : m_descriptor(retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }))
    {
    }
    ~OpenFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    /// Its size, when it is a regular file.
    std::optional<off_t> regularFileSize() const
    {
        struct stat status { };
        if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            return std::nullopt;
        return status.st_size;
    }

    /// Fills `buffer` as far as the file goes: the bytes read, or none on an error.
    std::optional<std::size_t> read(std::span<char> buffer) const
    {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t got
                = retryOnInterrupt([&] { return ::read(m_descriptor, buffer.data() + done, buffer.size() - done); });
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int m_descriptor;
};

} // namespace

bool haveSameContents(const std::filesystem::path& first, const std::filesystem::path& second)
{
    const OpenFile a(first);
    const OpenFile b(second);
    const auto size = a.regularFileSize();
    if (!size || size != b.regularFileSize())
        return false;
    std::array<char, 65536> fromA{};
    std::array<char, 65536> fromB{};
    while (true) {
        const auto gotA = a.read(fromA);
        const auto gotB = b.read(fromB);
        if (!gotA || gotA != gotB || std::memcmp(fromA.data(), fromB.data(), *gotA) != 0)
            return false;
        if (*gotA < fromA.size())
            return true;
    }
}

std::optional<std::string> readFileContents(const std::filesystem::path& path, std::size_t sizeLimit)
{
    const OpenFile file(path);
    const auto size = file.regularFileSize();
    if (!size || static_cast<std::size_t>(*size) > sizeLimit)
        return std::nullopt;
    // One byte more than the size, so the end shows without growing (and copying) the text. The
    // end may still come earlier or later than the size said.
    std::string bytes(static_cast<std::size_t>(*size) + 1, '\0');
    std::size_t done = 0;
    while (true) {
        const auto got = file.read(std::span(bytes).subspan(done));
        if (!got)
            return std::nullopt;
        done += *got;
        if (done < bytes.size()) {
            bytes.resize(done);
            return bytes;
        }
        if (done > sizeLimit)
            return std::nullopt;
        bytes.resize(bytes.size() + 4096);
    }
}

} // namespace vellora

#include "FileContents.h"

#include "SystemCall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

std::optional<std::string> readFileContents(const std::filesystem::path& path, std::size_t sizeLimit)
{
    const int descriptor = retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    // Not blocking: a FIFO or device in the file's place must not hang the reader; it is
    // refused below as not a regular file.
    if (descriptor < 0)
        return std::nullopt;
    std::optional<std::string> contents;
    struct stat status { };
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<std::size_t>(status.st_size) <= sizeLimit) {
        std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
        std::size_t done = 0;
        // Reads until the end, which may come earlier or later than the size said.
        while (true) {
            if (done == bytes.size()) {
                if (done > sizeLimit)
                    break;
                bytes.resize(bytes.size() + 4096);
            }
            const ssize_t got
                = retryOnInterrupt([&] { return ::read(descriptor, bytes.data() + done, bytes.size() - done); });
            if (got < 0)
                break;
            if (got == 0) {
                bytes.resize(done);
                contents = std::move(bytes);
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    ::close(descriptor);
    return contents;
}

} // namespace vellora

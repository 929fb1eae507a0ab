/*
 * Opens a file, checks that it is a regular one and maps it for reading. The descriptor is closed
 * straight away because a mapping outlives it; from then on the object alone owns the mapping and
 * releases it when destroyed.
 */
#include "MappedFile.h"

#include "SystemCall.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vellora {

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& path)
{
    const int descriptor = retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    // Not blocking: a FIFO or device in the file's place must not hang the reader; it is
    // refused below as not a regular file.
    if (descriptor < 0)
        return std::nullopt;
    std::optional<MappedFile> mapped;
    struct stat status { };
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto size = static_cast<std::size_t>(status.st_size);
        // mmap refuses a length of 0, so an empty file gets a null address, which the destructor
        // skips.
        if (size == 0) {
            mapped.emplace(MappedFile(nullptr, 0));
        } else if (void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
                   address != MAP_FAILED) {
            mapped.emplace(MappedFile(address, size));
        }
    }
    ::close(descriptor);
    return mapped;
}

MappedFile::MappedFile(void* address, std::size_t size)
    : m_address(address)
    , m_size(size)
{
}

// The source is left null and empty, so its destructor does not unmap what now belongs to the new
// object.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_address(std::exchange(other.m_address, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{
}

MappedFile::~MappedFile()
{
    if (m_address)
        ::munmap(m_address, m_size);
}

} // namespace vellora

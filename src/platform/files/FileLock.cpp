/*
 * Holds an exclusive flock through an open descriptor, which the FileLock object owns. Each way of
 * acquiring opens a descriptor, locks it and hands it to the private constructor; destroying the
 * object closes it, and that releases the lock. The lock file itself stays on disk.
 */
#include "FileLock.h"

#include "Folders.h"
#include "platform/SystemCall.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace vellora {

namespace {

int openLockFile(const std::filesystem::path& file)
{
    createFoldersWithMode(file.parent_path(), 0700);
    // Close-on-exec keeps a program started from here from inheriting the descriptor and holding
    // the lock on after this object is gone.
    const int descriptor = retryOnInterrupt([&] { return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); });
    if (descriptor < 0)
        throw systemError("open", file.string());
    return descriptor;
}

} // namespace

FileLock FileLock::acquire(const std::filesystem::path& file)
{
    const int descriptor = openLockFile(file);
    if (retryOnInterrupt([&] { return ::flock(descriptor, LOCK_EX); }) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(descriptor);
        throw systemError("flock", file.string(), error);
    }
    return FileLock(descriptor);
}

std::optional<FileLock> FileLock::tryAcquire(const std::filesystem::path& file)
{
    const int descriptor = openLockFile(file);
    if (retryOnInterrupt([&] { return ::flock(descriptor, LOCK_EX | LOCK_NB); }) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return FileLock(descriptor);
}

std::optional<FileLock> FileLock::tryAcquireFolder(const std::filesystem::path& folder)
{
    // A directory cannot be opened for writing, and flock needs no write access.
    const int descriptor = retryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor < 0)
        throw systemError("open", folder.string());
    if (retryOnInterrupt([&] { return ::flock(descriptor, LOCK_EX | LOCK_NB); }) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return FileLock(descriptor);
}

FileLock::FileLock(int descriptor)
    : m_descriptor(descriptor)
{
}

// The source is left with -1, so its destructor closes nothing and the lock has one owner.
FileLock::FileLock(FileLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Without this check a move onto itself would close the very lock it should keep.
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

FileLock::~FileLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace vellora

/*
 * Replaces a file by filling a temporary one beside it and renaming that into place as the last
 * step. A failure at any step after the temporary file exists removes it before the exception
 * leaves.
 */
#include "AtomicFile.h"

#include "SystemCall.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

void writeAll(int descriptor, std::string_view contents, const std::string& path)
{
    while (!contents.empty()) {
        const ssize_t written = retryOnInterrupt([&] { return ::write(descriptor, contents.data(), contents.size()); });
        if (written < 0)
            throw systemError("write", path);
        // A write may take just part of the data: if 4096 of 10000 bytes are accepted, the next
        // turn offers the other 5904.
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void writeFileAtomically(const std::filesystem::path& destination, std::string_view contents, mode_t mode)
{
    // Sharing the destination's folder keeps the rename within one file system. mkstemp replaces
    // the six X characters in place, so the later messages and unlinks use the real name.
    std::string temporaryPath
        = (destination.parent_path() / ("." + destination.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporaryPath.data());
    if (descriptor < 0)
        throw systemError("mkstemp", temporaryPath);

    try {
        writeAll(descriptor, contents, temporaryPath);
        if (::fchmod(descriptor, mode) != 0)
            throw systemError("fchmod", temporaryPath);
        if (::fsync(descriptor) != 0)
            throw systemError("fsync", temporaryPath);
    } catch (...) {
        ::close(descriptor);
        ::unlink(temporaryPath.c_str());
        throw;
    }
    if (::close(descriptor) != 0) {
        // The error is saved first because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        throw systemError("close", temporaryPath, error);
    }

    if (::rename(temporaryPath.c_str(), destination.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        throw systemError("rename", destination.string(), error);
    }
}

} // namespace vellora

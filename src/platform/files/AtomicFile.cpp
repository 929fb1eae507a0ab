/*
 * Replaces a file by way of a temporary one beside it: write, set the mode, flush, close, then
 * rename. The rename comes last, so a failure at an earlier step leaves the destination as it was
 * and removes the temporary file. Naming and cleaning up share one pattern, so files left by a
 * killed process can be found again.
 */
#include "AtomicFile.h"

#include "platform/SystemCall.h"

#include <cstdlib>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

void writeAll(int descriptor, std::string_view contents, const std::string& path)
{
    // One write may take only part of the bytes, so the rest is offered again until nothing
    // remains.
    while (!contents.empty()) {
        const ssize_t written = retryOnInterrupt([&] { return ::write(descriptor, contents.data(), contents.size()); });
        if (written < 0)
            throw systemError("write", path);
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
}

/// mkstemp replaces the six "X" with as many characters of its own.
constexpr std::size_t kUniqueCharacters = 6;

std::string temporaryName(const std::string& fileName, char unique)
{
    return "." + fileName + "." + std::string(kUniqueCharacters, unique);
}

} // namespace

std::string temporaryFileGlob(const std::string& fileName)
{
    return temporaryName(fileName, '?');
}

void writeFileAtomically(const std::filesystem::path& destination, std::string_view contents, mode_t mode)
{
    // In the destination's own folder, because rename cannot cross file systems.
    std::string temporaryPath
        = (destination.parent_path() / temporaryName(destination.filename().string(), 'X')).string();
    const int descriptor = ::mkstemp(temporaryPath.data());
    if (descriptor < 0)
        throw systemError("mkstemp", temporaryPath);

    try {
        writeAll(descriptor, contents, temporaryPath);
        // mkstemp creates the file for its owner alone; fchmod sets the exact mode, which the
        // umask does not alter.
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
        // Saved first, as unlink may overwrite errno.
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

void removeStaleTemporaryFiles(const std::filesystem::path& destination)
{
    const std::string glob = temporaryFileGlob(destination.filename().string());
    std::error_code error;
    // An error ends the walk quietly; files that cannot be removed are passed over.
    for (std::filesystem::directory_iterator entry(destination.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (::fnmatch(glob.c_str(), name.c_str(), 0) == 0 && entry->is_regular_file(ignored)
            && !entry->is_symlink(ignored))
            std::filesystem::remove(entry->path(), ignored);
    }
}

} // namespace vellora

/*
 * Keeps the version of one rsync executable so that asking again need not start a process.
 * `rememberedRsyncVersion` tries three sources in turn: the value held in this process, the record
 * file, and last the `read` callback; an answer from the later two is stored for the next caller.
 * A stored answer is bound to the file's identity as stat gives it, so a changed file makes it
 * worthless.
 */
#include "RememberedRsyncVersion.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileContents.h"

#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace vellora {

namespace {

/// The file an executable path names, and whether it changed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    // The change time also shows a replacement that kept the size and the modification time, which
    // a program can set as it likes.
    timespec changed{};

    // stat follows symbolic links, so a link gets the identity of the file it leads to. None when
    // stat fails; the version is then read anew and not stored.
    static std::optional<FileIdentity> of(const std::filesystem::path& path)
    {
        struct stat status { };
        if (::stat(path.c_str(), &status) != 0)
            return std::nullopt;
        return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    }

    bool operator==(const FileIdentity& other) const
    {
        const auto same
            = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified)
            && same(changed, other.changed);
    }
};

struct Remembered {
    std::filesystem::path executable;
    FileIdentity identity;
    RsyncVersionInfo info;
};

// Guards `remembered`, which has room for one executable: a version stored for another path
// replaces it.
std::mutex rememberedLock;
std::optional<Remembered> remembered;

/// The record's first lines, which name the executable and the file it was: a record that does
/// not begin with them is another executable's, or of one since changed.
std::string recordHeading(const std::filesystem::path& executable, const FileIdentity& identity)
{
    std::ostringstream heading;
    heading << "vellora-sync rsync version record 1\n"
            << executable.string() << '\n'
            << identity.device << ' ' << identity.inode << ' ' << identity.size << ' ' << identity.modified.tv_sec
            << ' ' << identity.modified.tv_nsec << ' ' << identity.changed.tv_sec << ' ' << identity.changed.tv_nsec
            << '\n';
    return heading.str();
}

// Gives none unless the record has the shape `recordVersion` writes: after the heading a line such
// as "3 2 7 1", whose last number is 0 or 1, then the display line and nothing after it.
std::optional<RsyncVersionInfo> recordedVersion(const std::filesystem::path& record, const std::string& heading)
{
    constexpr std::size_t kRecordSizeLimit = 64 * 1024;
    const auto text = readFileContents(record, kRecordSizeLimit);
    if (!text || !text->starts_with(heading))
        return std::nullopt;
    std::istringstream rest(text->substr(heading.size()));
    RsyncVersionInfo info;
    int iconv = -1;
    if (!(rest >> info.version.major >> info.version.minor >> info.version.patch >> iconv) || (iconv != 0 && iconv != 1)
        || rest.get() != '\n' || !std::getline(rest, info.displayLine) || rest.peek() != EOF)
        return std::nullopt;
    info.supportsIconv = iconv == 1;
    return info;
}

/// Best effort: without the record the next process reads the version again.
void recordVersion(const std::filesystem::path& record, const std::string& heading, const RsyncVersionInfo& info)
{
    // A display line with a line break in it could not be read back as one line.
    if (info.displayLine.find('\n') != std::string::npos)
        return;
    std::ostringstream text;
    text << heading << info.version.major << ' ' << info.version.minor << ' ' << info.version.patch << ' '
         << (info.supportsIconv ? 1 : 0) << '\n'
         << info.displayLine << '\n';
    try {
        std::filesystem::create_directories(record.parent_path());
        writeFileAtomically(record, text.str(), 0600);
    } catch (const std::exception&) {
    }
}

} // namespace

RsyncVersionInfo rememberedRsyncVersion(const std::filesystem::path& executable,
    const std::function<RsyncVersionInfo()>& read, const std::optional<std::filesystem::path>& record)
{
    const auto identity = FileIdentity::of(executable);
    {
        // The lock is not held while `read` runs, so two threads may both read; the one that
        // finishes last sets `remembered`.
        const std::lock_guard guard(rememberedLock);
        if (identity && remembered && remembered->executable == executable && remembered->identity == *identity)
            return remembered->info;
    }
    const std::string heading = identity ? recordHeading(executable, *identity) : std::string();
    std::optional<RsyncVersionInfo> recorded;
    if (identity && record)
        recorded = recordedVersion(*record, heading);
    RsyncVersionInfo info = recorded ? *recorded : read();
    // Looked at again after reading: if the file was replaced meanwhile, it is open which one
    // `info` describes, so it is returned but not stored.
    if (identity && FileIdentity::of(executable) == identity) {
        if (record && !recorded)
            recordVersion(*record, heading, info);
        const std::lock_guard guard(rememberedLock);
        remembered = Remembered{executable, *identity, info};
    }
    return info;
}

} // namespace vellora

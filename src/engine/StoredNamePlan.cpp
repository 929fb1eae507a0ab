/*
 * Works out, before anything is written, how a source folder's names will be stored on a drive
 * that needs look-alike characters, and which entries that drive cannot take. StoredNamePlan::of
 * has a Planner walk the source recursively and fill the plan's mapped names and refusals.
 * Refusals are collected instead of thrown, so one pass finds them all; NamesCannotBeStored then
 * turns them into a single message grouped by folder. That grouping relies on the sort at the end
 * of the walk.
 */
#include "StoredNamePlan.h"

#include "KeptVersions.h"
#include "RsyncInvocation.h"
#include "StoredNames.h"
#include "library/LocalLibraryManifest.h"
#include "platform/text/ByteCount.h"
#include "platform/text/UnicodeForms.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace vellora {

namespace fs = std::filesystem;

namespace {

/// FAT32 holds files up to 4 GiB less one byte.
constexpr std::uintmax_t kFatFileSizeLimit = std::uintmax_t{4} * 1024 * 1024 * 1024;
// Applied twice to a stored name: to its UTF-16 units for the drive and to its UTF-8 bytes for
// this computer.
constexpr std::size_t kLongestName = 255;

// unknown remains when the listing gives no type and the status call fails as well; such an entry
// is neither descended into nor refused as a link.
enum class Kind { folder, file, link, other, unknown };

// size stays 0 unless a status was taken, which happens for files on FAT and for entries whose
// type the listing withheld.
struct Entry {
    std::string name;
    std::string stored;
    Kind kind = Kind::unknown;
    std::uintmax_t size = 0;
};

// An empty folder stands for the top of the library, so paths there get no leading slash.
std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

Kind kindOf(unsigned char directoryEntryType)
{
    switch (directoryEntryType) {
    case DT_DIR:
        return Kind::folder;
    case DT_REG:
        return Kind::file;
    case DT_LNK:
        return Kind::link;
    case DT_UNKNOWN:
        return Kind::unknown;
    default:
        return Kind::other;
    }
}

Kind kindOf(mode_t mode)
{
    return S_ISDIR(mode) ? Kind::folder : S_ISREG(mode) ? Kind::file : S_ISLNK(mode) ? Kind::link : Kind::other;
}

/// The folder's entries, with the type the listing gives and, only where FAT must know it, the
/// size: a library of 100,000 files is walked in a fraction of a second this way, where a status
/// of every file by its whole path took seconds.
std::vector<Entry> entriesOf(const fs::path& folder, bool atTop, FileSystemFamily family)
{
    std::vector<Entry> entries;
    struct Closer {
        void operator()(DIR* open) const { ::closedir(open); }
    };
    // A folder that cannot be opened counts as empty. The unique_ptr closes the directory on every
    // way out.
    const std::unique_ptr<DIR, Closer> directory(::opendir(folder.c_str()));
    if (!directory)
        return entries;
    // Belongs to the open directory: it must not be closed separately and is valid only while
    // `directory` lives.
    const int descriptor = ::dirfd(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || RsyncInvocation::isLeftOutOfTheMirror(name, atTop, family))
            continue;
        Kind kind = kindOf(entry->d_type);
        std::uintmax_t size = 0;
        if (kind == Kind::unknown || (kind == Kind::file && family == FileSystemFamily::fat)) {
            struct stat status { };
            // Looks up the bare name relative to the open folder, and reports a link itself, not
            // its target. If it fails, the kind from the listing and size 0 stay.
            if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                kind = kindOf(status.st_mode);
                size = static_cast<std::uintmax_t>(status.st_size);
            }
        }
        // Has to be computed before the next statement moves `name` away.
        std::string stored = StoredNames::storedName(name, family);
        entries.push_back(Entry{std::move(name), std::move(stored), kind, size});
    }
    // readdir promises no order. Sorting makes the plan the same in every run and settles which of
    // two colliding names is called the first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// Tests from the narrowest cause to the widest: two Unicode forms of one name would also match the
// folded comparison and be blamed on letter case. What passes both tests collides only through the
// look-alike mapping.
std::string collisionReason(const Entry& first, const Entry& second)
{
    const std::string both = first.name + " and " + second.name;
    if (UnicodeForms::composed(first.name) == UnicodeForms::composed(second.name))
        return both + " are one name written in two Unicode forms; this drive cannot hold both. Rename one of them.";
    if (UnicodeForms::foldedComposed(first.name) == UnicodeForms::foldedComposed(second.name))
        return both + " differ only in letter case; this drive cannot hold both. Rename one of them.";
    return both + " are stored under the same name on this drive. Rename one of them.";
}

// Writes into the plan it was given by reference, which must outlive it. The family is read from
// that plan at construction, so plan.fileSystem has to be set before.
class Planner {
public:
    Planner(fs::path source, StoredNamePlan& plan)
        : m_source(std::move(source))
        , m_plan(plan)
        , m_family(plan.fileSystem.family())
    {
    }

    void planFolder(const std::string& folder, const std::string& storedFolder)
    {
        const std::vector<Entry> entries = entriesOf(m_source / folder, folder.empty(), m_family);
        // Needs the whole folder at once, so it runs ahead of the checks made entry by entry.
        refuseCollisions(folder, entries);
        if (folder.empty())
            refuseReservedNames(entries);
        for (const Entry& entry : entries) {
            refuseUnstorable(folder, entry);
            const std::string path = joined(folder, entry.name);
            const std::string storedPath = joined(storedFolder, entry.stored);
            // Compares the entry's own name only. An unchanged file inside a renamed folder is not
            // listed itself; the folder's entry covers the change.
            if (entry.stored != entry.name)
                m_plan.mappedNames.push_back({path, storedPath});
            // Links have their own kind and are not followed, so the walk cannot loop. A folder
            // that was refused is still entered, to report what is wrong inside it too.
            if (entry.kind == Kind::folder)
                planFolder(path, storedPath);
        }
    }

private:
    // Every drive here takes two names that differ in case or Unicode form for one: FAT and
    // exFAT store one of them, and Windows shows one of them on NTFS.
    static std::string collisionKey(const std::string& stored) { return UnicodeForms::foldedComposed(stored); }

    /// The names the top of the destination keeps for the program's own files, which a library
    /// entry there must not take in another case.
    void refuseReservedNames(const std::vector<Entry>& entries)
    {
        // Compares collision keys and not the names themselves, so a different case or Unicode
        // form of a reserved name is caught.
        for (const Entry& entry : entries)
            for (const std::string reserved :
                {LocalLibraryManifest::fileName, KeptVersions::folderName, RsyncInvocation::storedNamesFileName})
                if (collisionKey(entry.stored) == collisionKey(reserved))
                    refuse("",
                        entry.name + " takes the name " + reserved
                            + ", which this drive keeps for Vellora Sync's own files whatever its case. Rename it.");
    }

    void refuseCollisions(const std::string& folder, const std::vector<Entry>& entries)
    {
        // The pointers refer into `entries`, which outlives the map and does not change meanwhile.
        std::map<std::string, const Entry*> firstWithKey;
        for (const Entry& entry : entries) {
            // emplace keeps the first holder of a key. With "README", "ReadMe" and "readme" this
            // gives two refusals, both naming "README" as the other file.
            const auto [first, isFirst] = firstWithKey.emplace(collisionKey(entry.stored), &entry);
            if (!isFirst)
                refuse(folder, collisionReason(*first->second, entry));
        }
    }

    // The link, size and length checks are independent, so one entry can collect several refusals.
    void refuseUnstorable(const std::string& folder, const Entry& entry)
    {
        const bool fat = m_family == FileSystemFamily::fat;
        if (entry.kind == Kind::link && (fat || m_family == FileSystemFamily::exfat))
            refuse(folder,
                entry.name + " is a symbolic link; this drive cannot hold links. Replace it with what it points to.");
        else if (entry.kind == Kind::link && pointsOutside(folder, entry.name))
            refuse(folder,
                entry.name
                    + " is a symbolic link to a place outside the library, which this drive would get a copy "
                      "of. Replace it with what it points to, or remove it.");
        // 4,294,967,295 bytes still pass; 4,294,967,296 are refused.
        if (fat && entry.size >= kFatFileSizeLimit)
            refuse(folder,
                entry.name + " is " + formatByteCount(static_cast<std::int64_t>(entry.size))
                    + "; FAT32 cannot hold files of 4 GiB or more.");
        // A hundred characters of three bytes each are 100 units but 300 bytes, so they pass here
        // and fail the byte test below. A name over 255 units is over 255 bytes as well, and the
        // else keeps it from being refused twice.
        if (UnicodeForms::utf16Length(entry.stored) > kLongestName)
            refuse(folder, entry.name + " is too long once stored on this drive (255 characters at most). Shorten it.");
        // The drive would hold it, but the folder that carries the stored names to rsync lies on
        // this computer's disk, which holds 255 bytes a name.
        else if (entry.stored.size() > kLongestName)
            refuse(folder,
                entry.name + " takes " + std::to_string(entry.stored.size())
                    + " bytes once stored with look-alike characters; this computer's folders, which carry it to "
                      "the drive, hold 255 bytes a name. Shorten it.");
    }

    /// Whether the link `name` in `folder` points outside the library: the view of stored names
    /// carries such a link as what it points to.
    bool pointsOutside(const std::string& folder, const std::string& name) const
    {
        std::error_code error;
        const fs::path target = fs::read_symlink(m_source / folder / name, error);
        // A link that cannot be read is treated as leaving the library, so it is refused and not
        // guessed about.
        if (error)
            return true;
        // A relative target counts from the folder holding the link. The path is resolved as text,
        // so the target need not exist: in "/lib/a", "../x" becomes "/lib/x", while "../../x"
        // becomes "/x" and lies outside.
        const fs::path resolved
            = (target.is_absolute() ? target : fs::path(m_source) / folder / target).lexically_normal();
        fs::path library = m_source.lexically_normal();
        // A source given as "/lib/" ends in an empty file name; its parent path is "/lib".
        if (!library.has_filename())
            library = library.parent_path();
        const fs::path inside = resolved.lexically_relative(library);
        // Empty means no relative path exists, as between an absolute target and a relative
        // source. A link to the library folder itself gives "." and counts as inside.
        return inside.empty() || *inside.begin() == "..";
    }

    void refuse(const std::string& folder, std::string reason)
    {
        m_plan.refusals.push_back({folder, std::move(reason)});
    }

    const fs::path m_source;
    StoredNamePlan& m_plan;
    const FileSystemFamily m_family;
};

} // namespace

StoredNamePlan StoredNamePlan::of(const fs::path& sourceFolder, const FileSystemType& destination)
{
    StoredNamePlan plan{.fileSystem = destination, .mappedNames = {}, .refusals = {}};
    // For a destination that maps no names the source is not even listed, and the plan comes back
    // empty.
    if (StoredNames::mapsNames(destination.family()))
        Planner(sourceFolder, plan).planFolder("", "");
    // The walk adds a subfolder's refusals between those of its parent; sorting brings each
    // folder's together, with the top, an empty path, first. Being stable, it keeps collisions
    // ahead of the other reasons within a folder.
    std::stable_sort(plan.refusals.begin(), plan.refusals.end(),
        [](const Refusal& a, const Refusal& b) { return a.folder < b.folder; });
    return plan;
}

// Maps a path one component at a time, so the separators stay as they are. It uses the file system
// alone, not mappedNames, and so also answers for paths the walk never met.
std::string StoredNamePlan::storedPath(std::string_view sourcePath) const
{
    std::string stored;
    while (!sourcePath.empty()) {
        const std::size_t end = std::min(sourcePath.find('/'), sourcePath.size());
        if (!stored.empty())
            stored += '/';
        stored += StoredNames::storedName(sourcePath.substr(0, end), fileSystem.family());
        // The last component has no slash after it, so end + 1 would reach past the end without
        // the min.
        sourcePath.remove_prefix(std::min(end + 1, sourcePath.size()));
    }
    return stored;
}

namespace {

std::string refusalMessage(const StoredNamePlan& plan)
{
    std::string message
        = "These names cannot be stored on this " + plan.fileSystem.displayName() + " drive, so nothing was changed:";
    const std::string* folder = nullptr;
    for (const StoredNamePlan::Refusal& refusal : plan.refusals) {
        // A heading is written whenever the folder differs from the previous refusal's, so
        // unsorted refusals would repeat headings. The null pointer makes the first refusal write
        // one even when its folder is the empty top.
        if (!folder || *folder != refusal.folder)
            message += "\n" + (refusal.folder.empty() ? std::string("At the top of the library") : refusal.folder + "/")
                + ":";
        folder = &refusal.folder;
        message += "\n  " + refusal.reason;
    }
    return message;
}

} // namespace

// The text is built here in full, so the exception does not need the plan afterwards.
NamesCannotBeStored::NamesCannotBeStored(const StoredNamePlan& plan)
    : std::runtime_error(refusalMessage(plan))
{
}

} // namespace vellora

/*
 * Builds a temporary tree of real folders and symbolic links that shows the source under its
 * stored names, and holds the names file and, once written, an index at its top. The constructor
 * does all the building: it makes the folders and fills them with links, then copies the folder
 * times, then writes the names file. The source itself is only read. The object owns the tree and
 * deletes it in the destructor, so paths handed out by its methods are good only while it lives.
 */
#include "StoredNameView.h"

#include "RsyncInvocation.h"
#include "StoredNameTable.h"
#include "StoredNames.h"
#include "library/LocalLibraryManifest.h"
#include "platform/desktop/UserDirectories.h"
#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <sys/stat.h>

namespace vellora {

namespace fs = std::filesystem;

namespace {

fs::path temporaryFolder()
{
    std::string pattern = (temporaryDirectory() / "vellora-names-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw fs::filesystem_error(
            "cannot make a temporary folder", pattern, std::error_code(errno, std::generic_category()));
    return pattern;
}

/// The top of the library and every folder above a renamed entry: the folders the view makes.
std::set<std::string> foldersToMake(const StoredNamePlan& plan)
{
    // The empty string stands for the top, which is made even when the plan maps nothing. A mapped
    // "a/b/c" adds "a" and "a/b", but not itself.
    std::set<std::string> folders{""};
    for (const StoredNamePlan::MappedName& mapped : plan.mappedNames)
        for (std::size_t slash = mapped.sourcePath.find('/'); slash != std::string::npos;
             slash = mapped.sourcePath.find('/', slash + 1))
            folders.insert(mapped.sourcePath.substr(0, slash));
    return folders;
}

} // namespace

StoredNameView::StoredNameView(const fs::path& sourceFolder, const StoredNamePlan& plan)
    : m_source(sourceFolder)
    , m_root(temporaryFolder())
{
    try {
        const std::set<std::string> folders = foldersToMake(plan);
        // Parents before children, as the set orders them.
        for (const std::string& folder : folders) {
            const fs::path made = m_root / plan.storedPath(folder);
            fs::create_directories(made);
            for (const auto& entry : fs::directory_iterator(m_source / folder)) {
                const std::string name = entry.path().filename().string();
                const std::string path = folder.empty() ? name : folder + "/" + name;
                // A folder in the set gets a real folder on its own turn; a link made here would
                // already occupy its name.
                if (RsyncInvocation::isLeftOutOfTheMirror(name, folder.empty(), plan.fileSystem.family())
                    || folders.contains(path))
                    continue;
                fs::create_symlink(entry.path(), made / StoredNames::storedName(name, plan.fileSystem.family()));
            }
        }
        // Children before parents: making a child changes its parent's time.
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            struct stat source { };
            if (::stat((m_source / *folder).c_str(), &source) == 0) {
                // utimensat takes the access time first, then the modification time. The links
                // must be in place by now, as adding an entry changes its folder's time.
                const timespec times[2] = {source.st_atim, source.st_mtim};
                ::utimensat(AT_FDCWD, (m_root / plan.storedPath(*folder)).c_str(), times, 0);
            }
        }
        writeFileAtomically(
            m_root / RsyncInvocation::storedNamesFileName, StoredNameTable(plan.mappedNames).fileContents(), 0644);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the tree is removed here; the
        // error_code keeps a failed removal from replacing the exception being passed on.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
        throw;
    }
}

StoredNameView::~StoredNameView()
{
    // remove_all deletes the links themselves and does not follow them, so the source files stay.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void StoredNameView::writeIndex(const std::string& contents)
{
    writeFileAtomically(m_root / LocalLibraryManifest::fileName, contents, 0644);
    // Set only after a write has succeeded; until then publishedIndex() names the source's index.
    m_hasIndex = true;
}

std::string StoredNameView::publishedIndex() const
{
    return ((m_hasIndex ? m_root : m_source) / LocalLibraryManifest::fileName).string();
}

std::string StoredNameView::namesFile() const
{
    return (m_root / RsyncInvocation::storedNamesFileName).string();
}

} // namespace vellora

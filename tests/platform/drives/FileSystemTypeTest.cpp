/*
 * Checks how a file system's type name, with a probed version if there is one, turns into a
 * family, a name to show and the answer whether Linux attributes are kept. Each row of the table
 * is one run of the same test.
 */
#include "platform/drives/FileSystemType.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// One expectation: typeName and version go in, family and shown must come out.
struct NamedCase {
    const char* name;
    const char* typeName;
    std::optional<std::string> version;
    FileSystemFamily family;
    const char* shown;

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its
    // raw bytes.
    friend void PrintTo(const NamedCase& row, std::ostream* out) { *out << row.name; }
};

class FileSystemTypeTest : public ::testing::TestWithParam<NamedCase> { };

// Names as the mount table, libblkid and a server's "stat -f -c %T" give them.
TEST_P(FileSystemTypeTest, KnowsWhatEachFileSystemHolds)
{
    const auto& [name, typeName, version, family, shown] = GetParam();
    const FileSystemType type = FileSystemType::named(typeName, version);
    EXPECT_EQ(type.family(), family);
    // Ties the yes-or-no answer to the family, so a row needs no field for it.
    EXPECT_EQ(type.keepsLinuxAttributes(), family == FileSystemFamily::keepsLinuxAttributes);
    EXPECT_EQ(type.displayName(), shown);
}

// The version matters for "vfat": with "FAT32" that is the name shown, without one it is plain
// "FAT". Names of the family that keeps attributes are shown unchanged, as "ext4" is.
INSTANTIATE_TEST_SUITE_P(Names, FileSystemTypeTest,
    ::testing::Values(NamedCase{"ext4", "ext4", std::nullopt, FileSystemFamily::keepsLinuxAttributes, "ext4"},
        NamedCase{"tmpfs", "tmpfs", std::nullopt, FileSystemFamily::keepsLinuxAttributes, "tmpfs"},
        NamedCase{"vfatProbed", "vfat", "FAT32", FileSystemFamily::fat, "FAT32"},
        NamedCase{"vfatUnprobed", "vfat", std::nullopt, FileSystemFamily::fat, "FAT"},
        NamedCase{"statNamesFatMsdos", "msdos", std::nullopt, FileSystemFamily::fat, "FAT"},
        NamedCase{"exfat", "exfat", std::nullopt, FileSystemFamily::exfat, "exFAT"},
        NamedCase{"ntfs3g", "ntfs", std::nullopt, FileSystemFamily::ntfs, "NTFS"},
        NamedCase{"kernelNtfs3", "ntfs3", std::nullopt, FileSystemFamily::ntfs, "NTFS"},
        // A FUSE layer whose device could not be read tells nothing: taken as keeping everything.
        NamedCase{"fuseblk", "fuseblk", std::nullopt, FileSystemFamily::keepsLinuxAttributes, "fuseblk"}),
    testing::RowName());

} // namespace
} // namespace vellora

/*
 * Checks how library names that a drive's file system refuses are stored under look-alike
 * characters and found again later. Single names are mapped per file system family first; a plan
 * then walks a real folder and yields the renamed entries plus the refusals that stop a sync. The
 * renamed entries feed a table that translates paths in both directions and can be written to a
 * file and read back. When no such file exists, a table is rebuilt from the stored names alone.
 */
#include "engine/StoredNames.h"

#include "RowName.h"
#include "TemporaryFolder.h"
#include "engine/StoredNamePlan.h"
#include "engine/StoredNameTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vellora {

// Stands in the named namespace on purpose: GoogleTest looks it up through the argument's type,
// and that lookup would not reach into the unnamed namespace below.
void PrintTo(const StoredNamePlan::Refusal& refusal, std::ostream* out)
{
    *out << refusal.folder << ": " << refusal.reason;
}

void PrintTo(const StoredNamePlan::MappedName& mapped, std::ostream* out)
{
    *out << mapped.sourcePath << " -> " << mapped.storedPath;
}

namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeFile;

// One library name and what each family stores it as; the three differ only for names reserved on
// FAT.
struct NameCase {
    const char* name;
    std::string sourceName;
    std::string onFat;
    std::string onExfat;
    std::string onNtfs;

    friend void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }
};

class StoredNameTest : public ::testing::TestWithParam<NameCase> { };

// The README's table, row by row; a drive that keeps every name stores each as it is.
TEST_P(StoredNameTest, StoresWhatTheDriveRefusesUnderItsLookAlike)
{
    const NameCase& row = GetParam();
    EXPECT_EQ(StoredNames::storedName(row.sourceName, FileSystemFamily::fat), row.onFat);
    EXPECT_EQ(StoredNames::storedName(row.sourceName, FileSystemFamily::exfat), row.onExfat);
    EXPECT_EQ(StoredNames::storedName(row.sourceName, FileSystemFamily::ntfs), row.onNtfs);
    // The fourth family has no column because it must hand the name back unchanged in each row.
    EXPECT_EQ(StoredNames::storedName(row.sourceName, FileSystemFamily::keepsLinuxAttributes), row.sourceName);
}

// Builds a row for a name that the three families store alike.
NameCase same(const char* name, const std::string& sourceName, const std::string& stored)
{
    return NameCase{name, sourceName, stored, stored, stored};
}

// Dots and blanks are replaced only at the end of a name, each one separately: in "Vol. 2. " the
// first dot stays while the last dot and the space change. A reserved name gets its mark before
// the extension, so aux.flac becomes aux＿.flac, and must match as a whole, which spares CONCERT
// and COM10. A look-alike already in the source is left alone, so two library names can end up as
// one stored name.
INSTANTIATE_TEST_SUITE_P(Names, StoredNameTest,
    ::testing::Values(same("plain", "01 Track.flac", "01 Track.flac"), same("colon", "AC:DC", "AC\uFF1ADC"),
        same("question", "Who's Next?", "Who's Next\uFF1F"), same("star", "Live *1975*", "Live \uFF0A1975\uFF0A"),
        same("quote", "12\" Mix", "12\uFF02 Mix"), same("angles", "<Intro>", "\uFF1CIntro\uFF1E"),
        same("bar", "A|B", "A\uFF5CB"), same("backslash", "A\\B", "A\uFF3CB"),
        same("trailingDots", "When the Pawn...", "When the Pawn\uFF0E\uFF0E\uFF0E"),
        same("trailingSpace", "Demo ", "Demo\u2420"), same("trailingDotThenSpace", "Vol. 2. ", "Vol. 2\uFF0E\u2420"),
        same("innerDotsStay", "Mr. Mister.flac", "Mr. Mister.flac"), same("control", "Tab\tName", "Tab\u2409Name"),
        same("fullWidthInTheSource", "AC\uFF1ADC", "AC\uFF1ADC"),
        NameCase{"reservedName", "CON", "CON\uFF3F", "CON", "CON"},
        NameCase{"reservedNameWithExtension", "aux.flac", "aux\uFF3F.flac", "aux.flac", "aux.flac"},
        NameCase{"reservedPort", "COM1.txt", "COM1\uFF3F.txt", "COM1.txt", "COM1.txt"},
        same("notReserved", "CONCERT.flac", "CONCERT.flac"), same("notReservedPort", "COM10", "COM10")),
    testing::RowName());

struct PlanFixture : ::testing::Test {
    // Must be declared before source, whose initialiser calls it; members are initialised in order
    // of declaration.
    TemporaryFolder folder;
    fs::path source = folder.makeFolder("Music");

    // Creates missing parent folders first, so tests can name a deep path directly. Folders that
    // already exist are no error.
    void file(const std::string& relative, const std::string& contents = "x") const
    {
        fs::create_directories((source / relative).parent_path());
        writeFile(source / relative, contents);
    }

    // Reads the folder as it is at the time of the call, so files have to be made first. The
    // version, when given, is the name the refusal texts use for the drive.
    StoredNamePlan plan(const char* fileSystem, std::optional<std::string> version = std::nullopt) const
    {
        return StoredNamePlan::of(source, FileSystemType::named(fileSystem, std::move(version)));
    }
};

TEST_F(PlanFixture, ListsEachRenamedEntryOnceWithItsStoredPath)
{
    file("AC:DC/Live?/01 Song.flac");
    file("AC:DC/Back in Black/01 Hells Bells.flac");
    file("Plain/01.flac");
    file("library.json");
    file(".DS_Store");
    const StoredNamePlan planned = plan("exfat");
    // library.json in its exact spelling is accepted here; other spellings of it are refused in
    // the last test.
    EXPECT_EQ(planned.refusals, std::vector<StoredNamePlan::Refusal>{});
    // AC:DC holds two albums but is listed once. The songs are missing because their own names do
    // not change, although their stored paths do.
    EXPECT_EQ(planned.mappedNames,
        (std::vector<StoredNamePlan::MappedName>{{"AC:DC", "AC\uFF1ADC"}, {"AC:DC/Live?", "AC\uFF1ADC/Live\uFF1F"}}));
    EXPECT_EQ(planned.storedPath("AC:DC/Live?/01 Song.flac"), "AC\uFF1ADC/Live\uFF1F/01 Song.flac");
    const std::string namesFile = StoredNameTable(planned.mappedNames).fileContents();
    EXPECT_THAT(namesFile, ::testing::HasSubstr("\"source\": \"AC:DC/Live?\""));
    // Writing the names and reading them back has to give the same list in the same order.
    EXPECT_EQ(StoredNameTable::fromFile(namesFile)->names(), planned.mappedNames);
    EXPECT_TRUE(plan("ext4").mappedNames.empty());
}

// What a drive kept under look-alikes is named as the library named it, and nothing is guessed:
// a name the table does not list stays as it is, even one that looks mapped.
TEST(StoredNameTable, MapsPathsBothWaysByTheNamesItLists)
{
    // A path without an entry of its own still follows its nearest listed parent: Back in Black is
    // not listed, yet its path changes through AC:DC.
    const StoredNameTable table({{"AC:DC", "AC\uFF1ADC"}, {"AC:DC/Live?", "AC\uFF1ADC/Live\uFF1F"}});
    const std::vector<std::pair<std::string, std::string>> paths{
        {"AC:DC/Live?/01 Song.flac", "AC\uFF1ADC/Live\uFF1F/01 Song.flac"},
        {"AC:DC/Back in Black/01.flac", "AC\uFF1ADC/Back in Black/01.flac"},
        {"AC:DC", "AC\uFF1ADC"},
        {"Plain/Why\uFF1F.flac", "Plain/Why\uFF1F.flac"},
        {"Plain", "Plain"},
    };
    for (const auto& [source, stored] : paths) {
        EXPECT_EQ(table.storedPath(source), stored) << source;
        EXPECT_EQ(table.sourcePath(stored), source) << stored;
    }
    // Other claims a stored name that AC:DC already holds. The existing entry wins, as the next
    // check shows, while the entry without a conflict is added.
    const StoredNameTable merged = table.mergedWith({{"Other", "AC\uFF1ADC"}, {"Hits/A|B.flac", "Hits/A\uFF5CB.flac"}});
    EXPECT_EQ(merged.sourcePath("AC\uFF1ADC/Live\uFF1F"), "AC:DC/Live?");
    EXPECT_EQ(merged.sourcePath("Hits/A\uFF5CB.flac"), "Hits/A|B.flac");
    // Covers an empty file, the wrong type at the top, the wrong type for names, and an entry
    // lacking its stored path.
    for (const char* damaged : {"", "[]", "{\"names\": 3}", "{\"names\": [{\"source\": \"a\"}]}"})
        EXPECT_FALSE(StoredNameTable::fromFile(damaged)) << damaged;
}

// A names list read from a drive is the drive's word only where the program could have written
// it: one component for one, each stored as the look-alike table has it.
TEST(StoredNameTable, RefusesAListNamingWhatTheProgramCouldNotHaveWritten)
{
    // Writes the pair with the table's own writer, next to an entry that is valid. The format is
    // therefore right, and only the names can be the reason for a refusal.
    const auto listing = [](const std::string& source, const std::string& stored) {
        return StoredNameTable({{"AC:DC", "AC\uFF1ADC"}, {source, stored}}).fileContents();
    };
    EXPECT_TRUE(StoredNameTable::fromFile(listing("Hits/A|B.flac", "Hits/A\uFF5CB.flac")));
    // Accepted although only FAT needs this mapping, since the list does not say which family it
    // was written for.
    EXPECT_TRUE(StoredNameTable::fromFile(listing("CON", "CON\uFF3F")));
    // Equal depth is not enough: Hits/../../Escaped has four components, as does its stored path,
    // and is still refused. The last pair even follows the trailing-dot rule, but a lone dot means
    // the folder itself and is no entry's name.
    const std::vector<std::pair<std::string, std::string>> tampered{
        {"../Escaped", "AC\uFF1ADC"},
        {"/etc/passwd", "AC\uFF1ADC"},
        {"Hits/../../Escaped", "Hits/A\uFF5CB/x/y"},
        {"Escaped", "Hits/A\uFF5CB.flac"},
        {"Other|Name", "AC\uFF1ADC"},
        {"", ""},
        {"Hits/.", "Hits/\uFF0E"},
    };
    for (const auto& [source, stored] : tampered)
        EXPECT_FALSE(StoredNameTable::fromFile(listing(source, stored))) << source << " -> " << stored;
}

// Without a list, a look-alike is read back through the same table, and only where the table
// could have put it.
TEST(StoredNameTable, ReadsLookAlikesBackThroughTheirOwnTable)
{
    // The full-width dot is turned back only at the end of a name, and the full-width underscore
    // only behind a reserved name, because storing puts them nowhere else. Mid．dle and Under＿score
    // therefore stay as they are.
    const std::vector<std::pair<std::string, std::string>> names{
        {"AC\uFF1ADC", "AC:DC"},
        {"When the Pawn\uFF0E\uFF0E\uFF0E", "When the Pawn..."},
        {"Vol. 2\uFF0E\u2420", "Vol. 2. "},
        {"Tab\u2409Name", "Tab\tName"},
        {"aux\uFF3F.flac", "aux.flac"},
        {"12\uFF02 Mix", "12\" Mix"},
        {"Mid\uFF0Edle", "Mid\uFF0Edle"},
        {"Under\uFF3Fscore", "Under\uFF3Fscore"},
        {"Plain.flac", "Plain.flac"},
    };
    for (const auto& [stored, source] : names)
        EXPECT_EQ(StoredNames::sourceName(stored), source) << stored;
    // Built from stored paths alone. Afterwards it has to translate both ways, like a table made
    // from a list.
    const StoredNameTable table
        = StoredNameTable::readBack({"AC\uFF1ADC/Live\uFF1F/01.flac", "AC\uFF1ADC/02.flac", "Plain/01.flac"});
    EXPECT_EQ(table.sourcePath("AC\uFF1ADC/Live\uFF1F/01.flac"), "AC:DC/Live?/01.flac");
    EXPECT_EQ(table.storedPath("AC:DC/02.flac"), "AC\uFF1ADC/02.flac");
    EXPECT_EQ(table.sourcePath("Plain/01.flac"), "Plain/01.flac");
}

// Everything the drive cannot hold, before anything is written, grouped by folder.
TEST_F(PlanFixture, RefusesWhatTheDriveCannotHold)
{
    // The two album folders differ only in case and the two café folders only in Unicode form, so
    // the temporary folder must itself be on a file system that keeps such names apart.
    file("Artist/Album/01.flac");
    file("Artist/album/01.flac");
    file("Caf\u00E9/01.flac");
    file("Cafe\u0301/01.flac");
    file("Hits/AC:DC.flac");
    file("Hits/AC\uFF1ADC.flac");
    // A colon takes one byte and its look-alike three in UTF-8. The name grows from 200 + 20 + 5 =
    // 225 bytes to 200 + 60 + 5 = 265, so it fits in the source folder and breaks the 255-byte
    // limit only once stored.
    const std::string longName = std::string(200, 'a') + std::string(20, ':') + ".flac";
    file("Hits/" + longName);
    fs::create_symlink("01.flac", source / "Artist/Album/link.flac");
    {
        std::ofstream large(source / "Concert.flac");
        large.close();
        // Sets the length without writing any data. 4 GiB is 4294967296 bytes, the smallest size
        // FAT32 refuses, and shows as 4.3 GB in decimal units. The multiplication starts from a
        // uintmax_t because it would overflow an int.
        fs::resize_file(source / "Concert.flac", std::uintmax_t{4} * 1024 * 1024 * 1024);
    }
    const StoredNamePlan onFat = plan("vfat", "FAT32");
    // The whole list is compared, so its order matters too: by folder, starting with the top as an
    // empty string, and by name within a folder.
    EXPECT_EQ(onFat.refusals,
        (std::vector<StoredNamePlan::Refusal>{
            {"",
                "Cafe\u0301 and Caf\u00E9 are one name written in two Unicode forms; this drive cannot hold both. "
                "Rename one of them."},
            {"", "Concert.flac is 4.3 GB; FAT32 cannot hold files of 4 GiB or more."},
            {"Artist", "Album and album differ only in letter case; this drive cannot hold both. Rename one of them."},
            {"Artist/Album",
                "link.flac is a symbolic link; this drive cannot hold links. Replace it with what it points to."},
            {"Hits",
                "AC:DC.flac and AC\uFF1ADC.flac are stored under the same name on this drive. Rename one of them."},
            {"Hits",
                longName
                    + " takes 265 bytes once stored with look-alike characters; this computer's folders, which carry "
                      "it to the drive, hold 255 bytes a name. Shorten it."}}));
    EXPECT_THAT(std::string(NamesCannotBeStored(onFat).what()),
        ::testing::StartsWith("These names cannot be stored on this FAT32 drive, so nothing was changed:\n"
                              "At the top of the library:\n  Cafe\u0301 and Caf\u00E9 are one name"));
    EXPECT_THAT(std::string(NamesCannotBeStored(onFat).what()),
        ::testing::HasSubstr("\nArtist/:\n  Album and album differ only in letter case"));

    // NTFS holds links and large files, but Windows shows one of two names that differ in case;
    // exFAT holds large files.
    EXPECT_EQ(plan("ntfs").refusals.size(), 4u);
    // Of the six refusals above, exFAT drops only Concert.flac. NTFS also drops link.flac, which
    // points to a file inside the library, and so has four.
    EXPECT_EQ(plan("exfat").refusals.size(), 5u);
    EXPECT_TRUE(plan("ext4").refusals.empty());
}

// NTFS stores a link as the files it points to: one to a place outside the library would copy
// that place onto the drive.
TEST_F(PlanFixture, RefusesLinksOutOfTheLibraryOnDrivesThatFollowThem)
{
    // The location a link leads to decides, whether it is written as an absolute path or a
    // relative one. From Artist, ../../.. climbs past Music and past the temporary folder.
    file("Artist/Album/01.flac");
    fs::create_symlink("01.flac", source / "Artist/Album/inside.flac");
    fs::create_symlink("../Album", source / "Artist/Same Album");
    fs::create_symlink(folder.path(), source / "Artist/Everything");
    fs::create_symlink("../../..", source / "Artist/Above");
    // The links were created in the other order, so this also shows that refusals are sorted by
    // name.
    EXPECT_EQ(plan("ntfs").refusals,
        (std::vector<StoredNamePlan::Refusal>{
            {"Artist",
                "Above is a symbolic link to a place outside the library, which this drive would get a copy of. "
                "Replace it with what it points to, or remove it."},
            {"Artist",
                "Everything is a symbolic link to a place outside the library, which this drive would get a copy of. "
                "Replace it with what it points to, or remove it."}}));
    EXPECT_TRUE(plan("ext4").refusals.empty());
}

// The top of a drive that ignores case keeps these names for the program's own files: a library
// entry that takes one in another case would be moved with the kept versions, or replace the index.
TEST_F(PlanFixture, RefusesTheProgramsOwnNamesInAnotherCaseAtTheTop)
{
    // Only the first two entries may be refused: library.json has the exact spelling, and the one
    // under Artist is not at the top. LIBRARY.JSON and library.json also differ only in case, yet
    // the pair must give this single refusal and not a second one for the clash.
    file("LIBRARY.JSON");
    file(".Vellora-Versions/2026-12-16 103000/01.flac");
    file("library.json");
    file("Artist/LIBRARY.JSON");
    for (const char* fileSystem : {"vfat", "exfat", "ntfs"})
        EXPECT_EQ(plan(fileSystem).refusals,
            (std::vector<StoredNamePlan::Refusal>{
                {"",
                    ".Vellora-Versions takes the name .vellora-versions, which this drive keeps for Vellora Sync's "
                    "own files whatever its case. Rename it."},
                {"",
                    "LIBRARY.JSON takes the name library.json, which this drive keeps for Vellora Sync's own files "
                    "whatever its case. Rename it."}}))
            << fileSystem;
    // A file system that tells letter case apart can hold both spellings side by side, so nothing
    // is refused.
    EXPECT_TRUE(plan("ext4").refusals.empty());
}

} // namespace
} // namespace vellora

/*
 * Checks which synchronization configurations are refused, with which case and path, and the
 * wording shown to the user for a refusal. Tables of rows drive two parameterized fixtures: the
 * local one works on a real folder tree with links, built once and shared by its rows, while the
 * remote one hands the validator a folder lookup that fails the test when called. Both turn the
 * outcome of validate into an optional error through validationErrorOf and compare it with the
 * row. The tests around them cover validateForRun, which also demands an existing source, and
 * isDestinationAvailable. HOME and XDG_CONFIG_HOME must point into the tree before the local rows
 * run, since the rules on personal folders depend on them.
 */
#include "config/SyncConfigurationValidator.h"

#include "ErrorOf.h"
#include "Profiles.h"
#include "RowName.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using testing::TemporaryFolder;
using testing::writeFile;
using Error = SyncConfigurationValidator::ValidationError;
using Case = Error::Case;
namespace fs = std::filesystem;

// Turns the outcome of validate into a value: the ValidationError it threw, or nothing when the
// configuration was accepted. The tables can then expect a refusal or an acceptance with the same
// code.
std::optional<Error> validationErrorOf(
    const SyncConfigurationValidator& validator, const SyncConfiguration& configuration)
{
    return testing::errorOf<Error>([&] { validator.validate(configuration); });
}

TEST(ValidationErrorTest, EveryCaseHasItsMessage)
{
    // The texts are compared whole, so a change of wording has to be made here too. The slash at
    // the end of a path is dropped for display: "/media/a/Disk/" appears as "/media/a/Disk". The
    // advice depends on where the folder lies: under /media the user is told to connect the drive,
    // under /home to choose the folder where it is now. An error built without a path leaves the
    // path out of its sentence.
    const std::vector<std::pair<Error, std::string>> cases{
        {Error(Case::localDestinationUnavailable, "/media/a/Disk/"),
            "The local destination folder is not available: /media/a/Disk. Connect the external drive or choose "
            "another destination."},
        // A folder that is not on a drive was moved or deleted: no drive to connect.
        {Error(Case::localDestinationUnavailable, "/home/a/Mirror/"),
            "The local destination folder is not available: /home/a/Mirror. It was moved, renamed or deleted: choose "
            "it where it is now, or choose another destination."},
        {Error(Case::localDestinationUnavailable),
            "The local destination folder is not available. It was moved, renamed or deleted: choose it where it is "
            "now, or choose another destination."},
        {Error(Case::sameSourceAndDestination), "Source and local destination must be different folders."},
        {Error(Case::destinationInsideSource), "The local destination cannot be inside the source folder."},
        {Error(Case::sourceInsideDestination),
            "The source cannot be inside the local destination because synchronization could delete unrelated "
            "destination "
            "files."},
        {Error(Case::missingRemoteAccount), "Remote destination requires a hostname and a username."},
        {Error(Case::incompleteRemoteDestination), "Remote destination requires a name and a folder path."},
        {Error(Case::invalidRemotePort), "SSH port must be between 1 and 65535."},
        {Error(Case::invalidRemotePath), "Remote destination folder must be an absolute path beginning with /."},
        {Error(Case::invalidRemoteUsername), "Remote username contains unsupported characters."},
        {Error(Case::invalidRemoteHostname),
            "Remote hostname is invalid. Use a DNS name, .local name, or IPv4 address."},
        {Error(Case::invalidSSHKeyPath), "SSH private-key path is invalid."},
        {Error(Case::sourceUnavailable, "/media/a/Disk/"),
            "The source folder is not available: /media/a/Disk. Connect the external drive or choose another source "
            "folder."},
        {Error(Case::sourceUnavailable, "/home/a/Music/"),
            "The source folder is not available: /home/a/Music. It was moved, renamed or deleted: choose it where it "
            "is now, or choose another source folder."},
        {Error(Case::folderPathNotAbsolute, "--log-file=/x"),
            "Folder paths must be absolute, beginning with /: --log-file=/x. Choose the folder again."},
        {Error(Case::destinationHoldsPersonalFiles, "/home/"),
            "The local destination cannot be the top of the file system, a system folder, or your home folder or one "
            "that holds it: /home. A synchronization would set aside everything there that is not in the library. "
            "Choose a folder of its own for the copy, such as one on an external drive."},
        {Error(Case::sourceIsEmpty, "/m/"),
            "The source folder holds no files: /m. A synchronization would delete every file at the destination. "
            "Connect the drive that holds your library or choose another source folder; to empty the destination on "
            "purpose, run \"vellora-sync-cli sync --allow-mass-delete\"."},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on what() and c_str() would compare two
        // pointers.
        EXPECT_STREQ(error.what(), message.c_str());
    }
    // Equality covers the path as well as the case. The tests below that compare whole errors
    // depend on this to notice a wrong path.
    EXPECT_NE(Error(Case::localDestinationUnavailable, "/a"), Error(Case::localDestinationUnavailable, "/b"));
}

// One pair of folders and the verdict expected for it.
struct LocalCase {
    // Names the row in the test's output. GoogleTest accepts letters, digits and underscores in a
    // generated test name and wants no duplicates, so a new row needs a name that keeps to that.
    const char* name;
    const char* source; // relative to the fixture's folder
    const char* destination; // relative to the fixture's folder
    // Empty when the pair must be accepted.
    std::optional<Case> expected;

    // GoogleTest finds this through argument-dependent lookup when it prints a parameter; without
    // it a failing row would show up as raw bytes.
    friend void PrintTo(const LocalCase& row, std::ostream* out) { *out << row.name; }
};

// The rows depend on links being resolved and on folders being present or absent, which needs a
// real tree on disk. They only read it, so one tree serves them in whatever order they run.
class LocalValidationTest : public ::testing::TestWithParam<LocalCase> {
protected:
    static void SetUpTestSuite()
    {
        // Has to come first: pathOf and the lines below go through s_folder.
        s_folder = new TemporaryFolder;
        s_folder->makeFolder("Music/Sub");
        // Starts with the whole name of Music. A comparison of plain prefixes that ignored the
        // slash would take it for a folder inside Music.
        s_folder->makeFolder("Music Backup");
        s_folder->makeFolder("Backup");
        // Exists without being a folder, so a check for mere existence would wrongly accept it as
        // a destination.
        writeFile(s_folder->path() / "File", "");
        fs::create_directory_symlink(s_folder->path() / "Music/Sub", s_folder->path() / "LinkIntoMusic");
        fs::create_directory_symlink(s_folder->path() / "Music", s_folder->path() / "LinkToMusic");
        // A relative target is resolved against the folder that holds the link, not the working
        // folder. The way leads through Backup, which therefore has to exist for the link to work.
        fs::create_directory_symlink("Backup/../Music", s_folder->path() / "RelativeLinkToMusic");
        // Becomes the home folder through HOME below. The .ssh folder in it must be refused as a
        // destination, while its sibling Backup is accepted: being inside the home folder is not a
        // reason for refusal in itself.
        s_folder->makeFolder("Users/me/.ssh");
        s_folder->makeFolder("Users/me/Backup");
        s_folder->makeFolder("Settings/vellora-sync");
        fs::create_directory_symlink("Users/me", s_folder->path() / "LinkToHome");
        ::setenv("HOME", pathOf("Users/me").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", pathOf("Settings").c_str(), 1);
    }
    static void TearDownTestSuite() { delete s_folder; }

    // Joins a row's path to the tree. An absolute path replaces the left side of the / operator of
    // std::filesystem, so the rows "/", "/etc/" and "/media" name the real system folders, while
    // "Music/" stays inside the tree and keeps its slash.
    static std::string pathOf(const char* relative) { return (s_folder->path() / relative).string(); }

    // Static because GoogleTest creates a new fixture object for each row, while the tree has to
    // outlive them.
    static TemporaryFolder* s_folder;
};

TemporaryFolder* LocalValidationTest::s_folder = nullptr;

TEST_P(LocalValidationTest, RefusesWhatCouldMirrorAFolderOntoItself)
{
    const LocalCase& row = GetParam();
    SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
    configuration.sourcePath = pathOf(row.source);
    configuration.destination.path = pathOf(row.destination);
    // The folder that holds the chosen key is protected as well: with this path, the row whose
    // destination is "Keys" must be refused. That folder is never created, so the row also shows
    // that the refusal does not wait for the destination to exist.
    configuration.sshKeyPath = pathOf("Keys/vellora_sync");

    const auto error = validationErrorOf(SyncConfigurationValidator(), configuration);
    // Stops the test when one side has an error and the other has none, so both can be
    // dereferenced below. The streamed text tells which error came unexpectedly.
    ASSERT_EQ(error.has_value(), row.expected.has_value()) << (error ? error->message() : "valid");
    if (error) {
        EXPECT_EQ(error->errorCase(), *row.expected);
        // Of the cases in this table, these two name the folder in their message. They carry the
        // path as it was configured, slash included and links unresolved; the others leave it
        // empty.
        const bool carriesPath = *row.expected == Case::localDestinationUnavailable
            || *row.expected == Case::destinationHoldsPersonalFiles;
        EXPECT_EQ(error->path(), carriesPath ? configuration.destination.path : "");
    }
}

// Several rows fix the order of the checks. "Music/New/" does not exist, yet it is reported as
// inside the source and not as unavailable, and "MUSIC" is reported as the same folder because
// names are compared without regard to case. Links are resolved first: the source "LinkIntoMusic/"
// becomes Music/Sub, which lies inside "music/". The missing source "Gone/" is accepted because
// validate does not look for the source; validateForRun does that.
INSTANTIATE_TEST_SUITE_P(Cases, LocalValidationTest,
    ::testing::Values(LocalCase{"distinctFolders", "Music/", "Backup/", std::nullopt},
        LocalCase{"sameFolderOtherCaseNoSlash", "Music/", "MUSIC", Case::sameSourceAndDestination},
        LocalCase{"sameFolderThroughDotDot", "Music/", "Backup/../Music/", Case::sameSourceAndDestination},
        LocalCase{"sameFolderThroughLink", "Music/", "LinkToMusic/", Case::sameSourceAndDestination},
        LocalCase{"sameFolderThroughRelativeLink", "Music/", "RelativeLinkToMusic", Case::sameSourceAndDestination},
        LocalCase{"destinationInSource", "Music/", "Music/Sub/", Case::destinationInsideSource},
        LocalCase{"destinationInSourceWithDot", "Music/", "./Music/./Sub", Case::destinationInsideSource},
        LocalCase{"destinationInSourceThroughLink", "Music/", "LinkIntoMusic/", Case::destinationInsideSource},
        // The kernel follows the link before "..": LinkIntoMusic/.. is Music, not the fixture's folder.
        LocalCase{"sameFolderThroughDotDotAfterALink", "Music/", "LinkIntoMusic/../", Case::sameSourceAndDestination},
        LocalCase{"destinationNotYetMadeInSource", "Music/", "Music/New/", Case::destinationInsideSource},
        LocalCase{"sourceInDestination", "Music/Sub/", "Music/", Case::sourceInsideDestination},
        LocalCase{"sourceInDestinationThroughLink", "LinkIntoMusic/", "music/", Case::sourceInsideDestination},
        LocalCase{"siblingExtendingTheName", "Music/", "Music Backup/", std::nullopt},
        LocalCase{"missingDestination", "Music/", "Unplugged/", Case::localDestinationUnavailable},
        LocalCase{"destinationIsAFile", "Music/", "File", Case::localDestinationUnavailable},
        LocalCase{"missingSourceIsNotTested", "Gone/", "Backup/", std::nullopt},
        LocalCase{"theHomeFolder", "Music/", "Users/me/", Case::destinationHoldsPersonalFiles},
        LocalCase{"theHomeFolderThroughALink", "Music/", "LinkToHome", Case::destinationHoldsPersonalFiles},
        LocalCase{"aFolderHoldingTheHomeFolder", "Music/", "Users", Case::destinationHoldsPersonalFiles},
        LocalCase{"theKeysFolder", "Music/", "Users/me/.ssh/", Case::destinationHoldsPersonalFiles},
        LocalCase{"theSettingsFolder", "Music/", "Settings/", Case::destinationHoldsPersonalFiles},
        LocalCase{"theApplicationsSettings", "Music/", "Settings/vellora-sync", Case::destinationHoldsPersonalFiles},
        LocalCase{"theChosenKeysFolder", "Music/", "Keys", Case::destinationHoldsPersonalFiles},
        LocalCase{"aFolderInTheHomeFolder", "Music/", "Users/me/Backup/", std::nullopt},
        LocalCase{"theTopOfTheFileSystem", "Music/", "/", Case::destinationHoldsPersonalFiles},
        LocalCase{"aSystemFolder", "Music/", "/etc/", Case::destinationHoldsPersonalFiles},
        LocalCase{"theDrivesFolder", "Music/", "/media", Case::destinationHoldsPersonalFiles}),
    testing::RowName());

// A path that is not absolute is read against the working folder, and one that begins with "-"
// as an option by rsync.
TEST(LocalValidationTest, RefusesFolderPathsThatAreNotAbsolute)
{
    // A plain TEST does not derive from the fixture of the same name, so neither s_folder nor its
    // setup can be counted on here. These tests make the folders they need.
    TemporaryFolder folder;
    const std::string music = folder.makeFolder("Music").string() + "/";
    const std::string backup = folder.makeFolder("Backup").string() + "/";
    // One path in each row is not absolute and the other is an existing folder, so the refusal can
    // have no other cause.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"--log-file=/tmp/x", backup}, {music, "Backup/"}, {music, "-e sh"}};
    for (const auto& [source, destination] : rows) {
        SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
        configuration.sourcePath = source;
        configuration.destination.path = destination;
        const auto error = testing::errorOf<Error>([&] { SyncConfigurationValidator().validateForRun(configuration); });
        // Picks the offending path of the row, which the error must carry unchanged. For the row
        // with "-e sh" the source starts with a slash, so the destination is expected.
        const std::string relative = source.starts_with('/') ? destination : source;
        EXPECT_EQ(error, Error(Case::folderPathNotAbsolute, relative)) << source << " " << destination;
    }
}

// Before a run the source must be there too, whatever the destination's kind.
TEST(LocalValidationTest, RefusesAMissingSourceBeforeARun)
{
    TemporaryFolder folder;
    // The local folder exists and the remote profile is complete, which leaves the missing source
    // as the one thing to refuse.
    for (const DestinationProfile& destination : {DestinationProfile{.id = Uuid::generate(),
                                                 .name = "Local folder",
                                                 .kind = DestinationKind::local,
                                                 .path = folder.makeFolder("Backup").string() + "/"},
             testing::remoteProfile()}) {
        SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
        // Never created, as when the drive that holds the library is not connected.
        configuration.sourcePath = (folder.path() / "Unplugged").string() + "/";
        configuration.destination = destination;
        const auto error = testing::errorOf<Error>([&] { SyncConfigurationValidator().validateForRun(configuration); });
        EXPECT_EQ(error, Error(Case::sourceUnavailable, configuration.sourcePath));
    }
}

TEST(LocalValidationTest, PlaceholderDestinationIsUnavailableWithAnEmptyPath)
{
    // The destination stays as defaultConfiguration gives it, before the user has chosen a folder.
    // The source need not exist, since validate does not look for it.
    SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
    configuration.sourcePath = "/music/";
    const auto error = validationErrorOf(SyncConfigurationValidator(), configuration);
    // The optional is dereferenced next, so a missing error has to end the test here.
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, Error(Case::localDestinationUnavailable, ""));
}

TEST(LocalValidationTest, NonLatinNamesCompareIgnoringCase)
{
    SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
    // The two names differ in the case of their first letter, C3 84 against C3 A4 in UTF-8, and in
    // the final slash. Folding the case of ASCII letters alone would take them for two folders.
    // The escape ends before the r because that is no hexadecimal digit; a letter from a to f
    // there would be read as part of it.
    configuration.sourcePath = "/media/disk/\xC3\x84rzte/"; // Ärzte
    configuration.destination.path = "/media/disk/\xC3\xA4rzte"; // ärzte
    // Reports folders as present without looking at the disk, so the paths above need not exist
    // for the comparison to be reached.
    const SyncConfigurationValidator validator([](const std::string&) { return true; });
    EXPECT_EQ(validationErrorOf(validator, configuration), Error(Case::sameSourceAndDestination));
}

// One remote destination with its key path, and the refusal expected, or none when it must be
// accepted.
struct RemoteCase {
    const char* name;
    DestinationProfile destination;
    std::string sshKeyPath;
    std::optional<Case> expected;

    friend void PrintTo(const RemoteCase& row, std::ostream* out) { *out << row.name; }
};

DestinationProfile remoteProfile()
{
    return testing::remoteProfile();
}

// Starts from the complete profile and applies the row's change, so a refusal can be put down to
// that change. The callable must take the profile by reference, as the lambdas in the table do
// with auto&; one that took it by value would alter a copy and leave the row valid.
template <typename Change> DestinationProfile remoteWith(Change change)
{
    auto profile = remoteProfile();
    change(profile);
    return profile;
}

const std::string kKey = "/home/alice/.ssh/vellora_sync";

class RemoteValidationTest : public ::testing::TestWithParam<RemoteCase> { };

TEST_P(RemoteValidationTest, ChecksFieldsInOrder)
{
    const RemoteCase& row = GetParam();
    const SyncConfiguration configuration{
        .sourcePath = "/music/", .destination = row.destination, .sshKeyPath = row.sshKeyPath};
    // A folder on a server says nothing about the local disk, so this lookup must not be used.
    // ADD_FAILURE records the failure and carries on, which a lambda returning a value needs: the
    // fatal FAIL would return without one.
    const SyncConfigurationValidator validator([](const std::string&) -> bool {
        ADD_FAILURE() << "a remote destination's folder was looked up locally";
        return false;
    });
    const auto error = validationErrorOf(validator, configuration);
    ASSERT_EQ(error.has_value(), row.expected.has_value()) << (error ? error->message() : "valid");
    if (error) {
        EXPECT_EQ(error->errorCase(), *row.expected);
    }
}

// Text made of blanks counts as missing, but a blank before good text is not trimmed away: "
// alice" is refused as an invalid username. Port 65535 is the highest accepted and 65536 the first
// refused above it. The row portBeforePath breaks two fields at once, port 0 and path "srv", and
// expects the port to be reported, which fixes the order of those checks. A user or host that
// begins with a dash could be read by ssh as an option.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteValidationTest,
    ::testing::Values(RemoteCase{"complete", remoteProfile(), kKey, std::nullopt},
        RemoteCase{"blankName", remoteWith([](auto& p) { p.name = " \t"; }), kKey, Case::incompleteRemoteDestination},
        RemoteCase{"noHost", remoteWith([](auto& p) { p.host.reset(); }), kKey, Case::missingRemoteAccount},
        RemoteCase{"emptyHost", remoteWith([](auto& p) { p.host = ""; }), kKey, Case::missingRemoteAccount},
        RemoteCase{"blankUser", remoteWith([](auto& p) { p.user = " \n"; }), kKey, Case::missingRemoteAccount},
        RemoteCase{"blankPath", remoteWith([](auto& p) { p.path = "  "; }), kKey, Case::incompleteRemoteDestination},
        RemoteCase{"portZero", remoteWith([](auto& p) { p.port = 0; }), kKey, Case::invalidRemotePort},
        RemoteCase{"portNegative", remoteWith([](auto& p) { p.port = -22; }), kKey, Case::invalidRemotePort},
        RemoteCase{"port65536", remoteWith([](auto& p) { p.port = 65536; }), kKey, Case::invalidRemotePort},
        RemoteCase{"port65535", remoteWith([](auto& p) { p.port = 65535; }), kKey, std::nullopt},
        RemoteCase{
            "portBeforePath", remoteWith([](auto& p) { p.port = 0, p.path = "srv"; }), kKey, Case::invalidRemotePort},
        RemoteCase{"relativePath", remoteWith([](auto& p) { p.path = "srv/music/"; }), kKey, Case::invalidRemotePath},
        RemoteCase{
            "pathWithLeadingBlank", remoteWith([](auto& p) { p.path = " /srv/"; }), kKey, Case::invalidRemotePath},
        RemoteCase{
            "userWithLeadingBlank", remoteWith([](auto& p) { p.user = " alice"; }), kKey, Case::invalidRemoteUsername},
        RemoteCase{"userAsOption", remoteWith([](auto& p) { p.user = "-oProxyCommand=x"; }), kKey,
            Case::invalidRemoteUsername},
        RemoteCase{"hostAsOption", remoteWith([](auto& p) { p.host = "-oProxyCommand=x"; }), kKey,
            Case::invalidRemoteHostname},
        RemoteCase{
            "hostWithUnderscore", remoteWith([](auto& p) { p.host = "my_nas"; }), kKey, Case::invalidRemoteHostname},
        RemoteCase{"emptyKeyPath", remoteProfile(), "", Case::invalidSSHKeyPath},
        RemoteCase{"keyPathWithLineFeed", remoteProfile(), "/k\ney", Case::invalidSSHKeyPath}),
    testing::RowName());

TEST(DestinationAvailabilityTest, AsksOnlyForLocalFolders)
{
    TemporaryFolder folder;
    folder.makeFolder("Disk");
    fs::create_directory_symlink(folder.path() / "Disk", folder.path() / "Link");
    const SyncConfigurationValidator validator;
    auto local = SyncConfiguration::defaultConfiguration().destination;

    // No folder has been chosen yet, and that must answer false, not fail.
    EXPECT_FALSE(validator.isDestinationAvailable(local));
    local.path = (folder.path() / "Disk").string() + "/";
    EXPECT_TRUE(validator.isDestinationAvailable(local));
    // A link to a folder counts as the folder, also without a slash at the end.
    local.path = (folder.path() / "Link").string();
    EXPECT_TRUE(validator.isDestinationAvailable(local));
    local.path = (folder.path() / "Unplugged").string();
    EXPECT_FALSE(validator.isDestinationAvailable(local));
    // A remote destination counts as available here; its path is not looked up on this computer.
    EXPECT_TRUE(validator.isDestinationAvailable(remoteProfile()));
}

} // namespace
} // namespace vellora

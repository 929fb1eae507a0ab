/*
 * Checks the command lines that RsyncInvocation builds for mirroring, for the library index, for
 * kept versions and for questions put to a server over ssh. The argument lists are built from a
 * local or a remote configuration and examined as strings; no rsync or ssh is started. Lists whose
 * order matters are compared whole or by their ends, the others through helpers such as has,
 * valueOf and leavesAlone. Further tables cover what is asked of each family of file systems and
 * how invalid remote fields are refused. The last test covers the escaping of file names in rsync
 * patterns.
 */
#include "engine/RsyncInvocation.h"

#include "RowName.h"
#include "config/SSHInvocation.h"
#include "engine/SyncEngineError.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using Arguments = std::vector<std::string>;

// The options of a run without a shared connection, as separate arguments for calling ssh
// directly. BatchMode makes ssh fail where it would otherwise ask for a password, which nobody
// could answer. kTransportOptions holds the same options as one text, so the two must change
// together.
const Arguments kSsh{"-o", "BatchMode=yes", "-o", "ConnectTimeout=5", "-o", "ConnectionAttempts=1", "-o",
    "ControlMaster=no", "-o", "ControlPersist=no", "-o", "ControlPath=none"};
// rsync takes the whole remote shell command as the one argument after "-e". The text starts with
// a blank because it is appended to the port.
const std::string kTransportOptions = " -o BatchMode=yes -o ConnectTimeout=5 -o ConnectionAttempts=1"
                                      " -o ControlMaster=no -o ControlPersist=no -o ControlPath=none";

SyncConfiguration localConfiguration()
{
    SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
    configuration.sourcePath = "/music/";
    configuration.destination.path = "/media/a/Disk/Music/";
    return configuration;
}

// The port is a parameter so that a test can leave it out. The key path contains a blank on
// purpose: it shows whether the path is quoted where a command is split into words and left as it
// is where it is an argument of its own.
SyncConfiguration remoteConfiguration(std::optional<std::int64_t> port)
{
    return SyncConfiguration{.sourcePath = "/music/",
        .destination = DestinationProfile{.id = Uuid::generate(),
            .name = "NAS",
            .kind = DestinationKind::remote,
            .user = "alice",
            .host = "nas.local",
            .port = port,
            .path = "/srv/music/"},
        .sshKeyPath = "/home/alice/.ssh/my key"};
}

// Compares whole arguments, so asking for "--delete" is not satisfied by "--delete-excluded".
bool has(const Arguments& arguments, std::string_view argument)
{
    return std::ranges::find(arguments, argument) != arguments.end();
}

/// The value of the option `name` ("--max-delete"), given as "--max-delete=2"; none when absent.
std::optional<std::string> valueOf(const Arguments& arguments, const std::string& name)
{
    // The "=" belongs to the text searched for, which keeps "--backup" from matching
    // "--backup-dir=x". For "--max-delete=2" the name has 12 characters, so the value starts at
    // index 13 and is "2".
    const auto found = std::ranges::find_if(
        arguments, [&](const std::string& argument) { return argument.starts_with(name + "="); });
    return found == arguments.end() ? std::nullopt : std::optional(found->substr(name.size() + 1));
}

/// How rsync reaches the destination: the program after "-e"; none for a local one.
std::optional<std::string> remoteShell(const Arguments& arguments)
{
    // The option and its value are two arguments. An "-e" at the very end has no value and counts
    // as absent, so the position after it is never read past the end.
    const auto found = std::ranges::find(arguments, "-e");
    return found == arguments.end() || found + 1 == arguments.end() ? std::nullopt : std::optional(*(found + 1));
}

using Endpoints = std::pair<std::string, std::string>;

/// What rsync copies from and to: its last two arguments.
Endpoints endpoints(const Arguments& arguments)
{
    // Needs at least two arguments, since it counts back from the end.
    return {arguments.end()[-2], arguments.back()};
}

/// Whether rsync leaves `path` at the top of the destination alone: neither copied nor deleted.
bool leavesAlone(const Arguments& arguments, const std::string& path)
{
    // Both rules are needed. With --delete-excluded an exclusion only hides a file from the copy
    // and would let rsync delete it at the destination; the P rule protects it there. The slash
    // ties both to the top, so a file of the same name in a subfolder is not affected.
    return has(arguments, "--filter=P /" + path) && has(arguments, "--exclude=/" + path);
}

Arguments joined(std::initializer_list<Arguments> parts)
{
    Arguments all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(RsyncInvocationTest, APreviewChangesNothingAndSaysWhatWouldChange)
{
    const auto dry = RsyncInvocation::mirrorArguments(localConfiguration(), {.dryRun = true});
    EXPECT_EQ(endpoints(dry), Endpoints("/music/", "/media/a/Disk/Music/"));
    EXPECT_TRUE(has(dry, "--dry-run"));
    // The itemized change and the name, divided by a bar. A real run adds a third field, checked
    // in the next test.
    EXPECT_EQ(valueOf(dry, "--out-format"), "%i|%n");
    for (const char* mirror : {"--itemize-changes", "--delete", "--delete-excluded", "--iconv=UTF-8,UTF-8"})
        EXPECT_TRUE(has(dry, mirror)) << mirror;
    // Clutter is never mirrored; the index, its temporary files and the kept versions are the
    // destination's own.
    for (const char* clutter : {".DS_Store", "._*", ".Spotlight-V100", ".Trashes"})
        EXPECT_TRUE(has(dry, std::string("--exclude=") + clutter)) << clutter;
    EXPECT_TRUE(leavesAlone(dry, "library.json"));
    // Each question mark stands for one character, so ".library.json.Ab12Cd" is left out and
    // ".library.json.bak" is not.
    EXPECT_TRUE(has(dry, "--exclude=/.library.json.??????"));
    EXPECT_TRUE(leavesAlone(dry, ".vellora-versions"));
    EXPECT_FALSE(remoteShell(dry));
    // A dry run keeps nothing, whatever run it would keep in.
    EXPECT_EQ(RsyncInvocation::mirrorArguments(
                  localConfiguration(), {.dryRun = true, .keptVersionsRun = "2026-12-16 103000"}),
        dry);
}

TEST(RsyncInvocationTest, AMirrorReportsEachItemAsItGoesAndDeletesNoMoreThanItsCheckAnnounced)
{
    const auto mirror = RsyncInvocation::mirrorArguments(localConfiguration(), {});
    EXPECT_FALSE(has(mirror, "--dry-run"));
    // The added %b is the number of bytes transferred for the item.
    EXPECT_EQ(valueOf(mirror, "--out-format"), "%i|%n|%b");
    // Without incremental recursion rsync knows the whole file list before it copies, so the
    // overall progress has a steady total. Line buffering makes lines arrive as they are written;
    // into a pipe they would otherwise come in blocks.
    for (const char* progress : {"--no-inc-recursive", "--outbuf=L", "--info=progress2"})
        EXPECT_TRUE(has(mirror, progress)) << progress;
    // Without a limit the option must be missing altogether. A limit of 0 is different and must
    // reach rsync as "0", so the number cannot be tested as if it were a truth value.
    EXPECT_FALSE(valueOf(mirror, "--max-delete"));
    EXPECT_FALSE(has(mirror, "--backup"));
    EXPECT_EQ(
        valueOf(RsyncInvocation::mirrorArguments(localConfiguration(), {.maximumDeletions = 0}), "--max-delete"), "0");
    // What it deletes or replaces goes into its run's folder, relative to the destination.
    const auto keeping = RsyncInvocation::mirrorArguments(
        localConfiguration(), {.maximumDeletions = 2, .keptVersionsRun = "2026-12-16 103000"});
    EXPECT_TRUE(has(keeping, "--backup"));
    // The blank in the run's name needs no quotes, because this is one argument and not text for a
    // shell.
    EXPECT_EQ(valueOf(keeping, "--backup-dir"), ".vellora-versions/2026-12-16 103000");
    EXPECT_EQ(valueOf(keeping, "--max-delete"), "2");
}

// The versions folder is listed and pruned with rsync, on a drive or through ssh alike.
TEST(RsyncInvocationTest, KeptVersionsAreListedAndRemovedWithRsync)
{
    // Sizes are asked for as plain digits, which a program can read. --secluded-args keeps paths
    // away from the server's shell, so blanks in them survive. There is no slash after the folder,
    // so the listed names begin with the folder itself.
    EXPECT_EQ(RsyncInvocation::keptVersionsListArguments(localConfiguration()),
        (Arguments{"--list-only", "-r", "--no-human-readable", "--iconv=UTF-8,UTF-8", "--secluded-args",
            "/media/a/Disk/Music/.vellora-versions"}));
    const auto removal = RsyncInvocation::keptVersionsRemovalArguments(
        remoteConfiguration(std::nullopt), "/tmp/E", {"2020-01-01 080000", "2020-02-01 080000"});
    // Runs are removed by mirroring an empty folder over the versions folder. rsync applies the
    // first rule that matches, so the named runs have to be included before "--exclude=*" shields
    // the rest from --delete. The three stars match the run's folder and what it holds.
    EXPECT_EQ(Arguments(removal.begin(), removal.begin() + 7),
        (Arguments{"-r", "--delete", "--iconv=UTF-8,UTF-8", "--secluded-args", "--include=/2020-01-01 080000/***",
            "--include=/2020-02-01 080000/***", "--exclude=*"}));
    // The slash added to "/tmp/E" makes rsync take the folder's contents; without it the folder
    // itself would be copied into the versions folder.
    EXPECT_EQ(Arguments(removal.end() - 2, removal.end()),
        (Arguments{"/tmp/E/", "alice@nas.local:/srv/music/.vellora-versions/"}));
    // This command is read by the server's shell, so names are quoted: the apostrophe in "it's"
    // closes the quote, is escaped, and opens it again. "&&" keeps rm from running elsewhere when
    // cd fails, and "--" keeps a name with a leading dash from being read as an option.
    EXPECT_EQ(RsyncInvocation::keptPathsRemovalArguments(
                  remoteConfiguration(std::nullopt), "2026-12-16 103000", {"A/it's.flac"})
                  .back(),
        "cd -- '/srv/music/.vellora-versions/2026-12-16 103000' && rm -rf -- 'A/it'\\''s.flac'");
}

// What a mirror and the index commands must start with on one family of file systems. The two
// lists differ in the -v that the mirror has in addition.
struct FileSystemCase {
    const char* name;
    FileSystemFamily family;
    Arguments attributes;
    Arguments indexAttributes;

    friend void PrintTo(const FileSystemCase& row, std::ostream* out) { *out << row.name; }
};

class DestinationFileSystemTest : public ::testing::TestWithParam<FileSystemCase> { };

// Only what the drive can hold is asked for, and times are compared as finely as it keeps them;
// everything after the attributes stays as it is.
TEST_P(DestinationFileSystemTest, AsksOnlyForWhatTheDriveCanHold)
{
    const auto configuration = localConfiguration();
    const auto& [name, family, attributes, indexAttributes] = GetParam();
    // Drops the leading attribute arguments, whose number differs between families, so that the
    // remainders can be compared.
    const auto after = [](const Arguments& arguments, std::size_t count) {
        return Arguments(arguments.begin() + static_cast<std::ptrdiff_t>(count), arguments.end());
    };
    const auto mirror = RsyncInvocation::mirrorArguments(configuration, {.dryRun = true, .destination = family});
    // The yardstick: without a family the attributes are the single argument "-av", which is why
    // one argument is dropped from it below.
    const auto keepsEverything = RsyncInvocation::mirrorArguments(configuration, {.dryRun = true});
    EXPECT_EQ(Arguments(mirror.begin(), mirror.begin() + static_cast<std::ptrdiff_t>(attributes.size())), attributes);
    // A drive that stores names under look-alikes reads them from the source's view under the
    // stored names, whose links are copied as what they point at, and keeps their list.
    const bool storesNames = family != FileSystemFamily::keepsLinuxAttributes;
    EXPECT_EQ(leavesAlone(mirror, ".vellora-sync-names.json"), storesNames);
    EXPECT_EQ(has(mirror, "--copy-unsafe-links") && has(mirror, "--info=symsafe0"), storesNames);
    auto withoutNames = after(mirror, attributes.size());
    // Takes out the arguments checked just above. What is left must equal the yardstick in content
    // and order, so an argument added for one family alone makes this test fail.
    std::erase_if(withoutNames, [](const std::string& argument) {
        return argument.find(".vellora-sync-names.json") != std::string::npos || argument == "--copy-unsafe-links"
            || argument == "--info=symsafe0";
    });
    EXPECT_EQ(withoutNames, after(keepsEverything, 1));

    const auto publication = RsyncInvocation::indexPublicationArguments(configuration, std::nullopt, family);
    const auto publishedEverything = RsyncInvocation::indexPublicationArguments(configuration);
    // The expected command is the row's attributes followed by the default command without its
    // first argument, so a difference anywhere else shows up too.
    EXPECT_EQ(publication, joined({indexAttributes, after(publishedEverything, 1)}));
    const auto invalidation
        = RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/empty", std::nullopt, family);
    const auto plainInvalidation = RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/empty");
    EXPECT_EQ(invalidation, joined({indexAttributes, after(plainInvalidation, 1)}));
}

// "-a" also asks for permissions, owners and groups, which the three other families do not get.
// FAT and exFAT lose links as well, hence "-rt" without the l. FAT keeps times in steps of two
// seconds: with --modify-window=1 a file saved at second 7 and stored as 6 still counts as
// unchanged, where an exact comparison would copy it again.
INSTANTIATE_TEST_SUITE_P(Families, DestinationFileSystemTest,
    ::testing::Values(FileSystemCase{"ext4", FileSystemFamily::keepsLinuxAttributes, {"-av"}, {"-a"}},
        FileSystemCase{"fat", FileSystemFamily::fat, {"-rtv", "--modify-window=1"}, {"-rt", "--modify-window=1"}},
        FileSystemCase{"exfat", FileSystemFamily::exfat, {"-rtv", "--modify-window=1"}, {"-rt", "--modify-window=1"}},
        FileSystemCase{"ntfs", FileSystemFamily::ntfs, {"-rltv"}, {"-rlt"}}),
    testing::RowName());

TEST(RsyncInvocationTest, TheServerIsAskedForTheFileSystemOfTheNearestExistingFolder)
{
    const auto arguments = RsyncInvocation::remoteFileSystemArguments(remoteConfiguration(std::nullopt));
    // The destination may not have been made yet, and stat would fail on it. If /srv/music/ is
    // missing, dirname gives /srv, which is tried next; the test for "/" makes sure the loop ends.
    // The path is quoted on each use because it may contain blanks.
    EXPECT_EQ(arguments.back(),
        "p='/srv/music/'; while [ ! -e \"$p\" ] && [ \"$p\" != / ]; do p=$(dirname -- \"$p\"); done; "
        "stat -f -c %T -- \"$p\"");
    EXPECT_EQ(arguments[arguments.size() - 2], "alice@nas.local");
}

TEST(RsyncInvocationTest, RemoteRunsGoThroughTheKeyAndPortAndEndWithTheTarget)
{
    const auto configuration = remoteConfiguration(2222);
    // rsync splits this text into words itself and honours quotes, so the key path with its blank
    // has to stand in quotes here.
    const std::string shell = "/usr/bin/ssh -i '/home/alice/.ssh/my key' -p 2222" + kTransportOptions;
    for (const Arguments& arguments : {RsyncInvocation::mirrorArguments(configuration, {.dryRun = true}),
             RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/EMPTY"),
             RsyncInvocation::indexPublicationArguments(configuration)}) {
        EXPECT_EQ(remoteShell(arguments), shell);
        // A server that stops answering ends the run.
        EXPECT_EQ(valueOf(arguments, "--timeout"), "30");
        EXPECT_EQ(arguments.back(), "alice@nas.local:/srv/music/");
    }
    // The slash is added so that the contents of the empty folder are taken and not the folder.
    EXPECT_EQ(endpoints(RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/EMPTY")).first, "/tmp/EMPTY/");
    EXPECT_EQ(endpoints(RsyncInvocation::indexPublicationArguments(configuration)).first, "/music/library.json");
}

TEST(RsyncInvocationTest, TheIndexInvalidationRemovesTheIndexAndNothingElse)
{
    const auto invalidation = RsyncInvocation::indexInvalidationArguments(localConfiguration(), "/tmp/EMPTY");
    // The source is an empty folder, so --delete removes whatever the rules let it see at the
    // destination. The include shows it library.json; the exclude hides everything else at the
    // top, which keeps the music from being deleted.
    EXPECT_TRUE(has(invalidation, "--delete"));
    EXPECT_TRUE(has(invalidation, "--include=/library.json"));
    EXPECT_TRUE(has(invalidation, "--exclude=/*"));
    EXPECT_EQ(endpoints(invalidation), Endpoints("/tmp/EMPTY/", "/media/a/Disk/Music/"));
}

TEST(RsyncInvocationTest, AbsentPortMeans22)
{
    const auto configuration = remoteConfiguration(std::nullopt);
    // The blanks around the option matter: " -p 2222 " does not contain " -p 22 ", so another port
    // that begins with 22 cannot pass for the default.
    EXPECT_NE(remoteShell(RsyncInvocation::mirrorArguments(configuration, {}))->find(" -p 22 "), std::string::npos);
    // Here ssh is called directly and the key path is an argument of its own, so it carries no
    // quotes. The remote command is a single argument, which the server's shell splits.
    EXPECT_EQ(RsyncInvocation::remoteVersionCheckArguments(configuration),
        joined({{"-i", "/home/alice/.ssh/my key", "-p", "22"}, kSsh, {"alice@nas.local", "rsync --version"}}));
}

TEST(RsyncInvocationTest, FreeSpaceIsAskedOfTheNearestExistingFolderQuotedForTheServersShell)
{
    auto configuration = remoteConfiguration(std::nullopt);
    configuration.destination.path = "/srv/it's music/";
    // df -P keeps each file system on one line, however long its name, and -k counts in units of
    // 1024 bytes, so the answer reads the same on different servers.
    EXPECT_EQ(RsyncInvocation::remoteFreeSpaceArguments(configuration),
        joined({{"-i", "/home/alice/.ssh/my key", "-p", "22"}, kSsh,
            {"alice@nas.local",
                "p='/srv/it'\\''s music/'; while [ ! -e \"$p\" ] && [ \"$p\" != / ]; do p=$(dirname -- \"$p\"); done; "
                "df -Pk -- \"$p\""}}));
}

// The master of a shared connection logs in as every run does, runs nothing, and is the only
// one to take the master's part; the runs through it name its socket.
TEST(RsyncInvocationTest, SharedConnectionMasterAndItsRuns)
{
    const auto configuration = remoteConfiguration(std::nullopt);
    const std::string socket = "/tmp/vellora-ssh-abc/master";
    // The expected options come from the same function that other code can call, so this test
    // settles where they stand in the command, not what they say.
    const auto shared = [&](bool isMaster) { return SSHInvocation::connectionOptions(socket, isMaster); };
    // "-N" tells ssh to run no command, which is why the list ends with the account and nothing
    // follows it.
    EXPECT_EQ(RsyncInvocation::sharedConnectionMasterArguments(configuration, socket),
        joined({{"-N", "-i", "/home/alice/.ssh/my key", "-p", "22"}, shared(true), {"alice@nas.local"}}));
    EXPECT_EQ(RsyncInvocation::remoteVersionCheckArguments(configuration, socket),
        joined({{"-i", "/home/alice/.ssh/my key", "-p", "22"}, shared(false), {"alice@nas.local", "rsync --version"}}));
    // Inside the text after "-e" the whole option is quoted, so a socket path with a blank would
    // stay one word.
    EXPECT_NE(
        remoteShell(RsyncInvocation::mirrorArguments(configuration, {.dryRun = true, .sharedControlPath = socket}))
            ->find(" -o 'ControlPath=" + socket + "'"),
        std::string::npos);
}

TEST(RsyncInvocationTest, PublicationNeverDoublesTheSlash)
{
    // The source path may come with or without its final slash, and both must give one slash
    // before library.json. The same goes for the empty folder: "/tmp/E/" must not become
    // "/tmp/E//".
    auto configuration = localConfiguration();
    EXPECT_EQ(endpoints(RsyncInvocation::indexPublicationArguments(configuration)).first, "/music/library.json");
    configuration.sourcePath = "/music";
    EXPECT_EQ(endpoints(RsyncInvocation::indexPublicationArguments(configuration)).first, "/music/library.json");
    EXPECT_EQ(endpoints(RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/E/")).first, "/tmp/E/");
}

// One invalid remote field and the sentence that explains it. The other fields of a row are valid,
// so the message can come from no other check.
struct RemoteFieldCase {
    const char* name;
    std::optional<std::string> user;
    std::optional<std::string> host;
    std::string keyPath;
    const char* message;

    friend void PrintTo(const RemoteFieldCase& row, std::ostream* out) { *out << row.name; }
};

class RemoteConfigurationTest : public ::testing::TestWithParam<RemoteFieldCase> { };

TEST_P(RemoteConfigurationTest, IsRefusedWithItsMessage)
{
    auto configuration = remoteConfiguration(22);
    configuration.destination.user = GetParam().user;
    configuration.destination.host = GetParam().host;
    configuration.sshKeyPath = GetParam().keyPath;
    try {
        RsyncInvocation::validateRemoteConfiguration(configuration);
        // Reached when nothing was thrown. FAIL also returns from the test, and an exception of
        // another type is reported by GoogleTest itself.
        FAIL() << "accepted";
    } catch (const SyncEngineError& error) {
        // The reason holds the bare sentence, while message() puts a general one before it. Both
        // are checked, since a caller may use either.
        EXPECT_EQ(
            error.reason(), SyncEngineError::Reason(SyncEngineError::InvalidRemoteConfiguration{GetParam().message}));
        EXPECT_EQ(
            error.message(), std::string("The remote destination configuration is invalid. ") + GetParam().message);
    }
}

// The sentences are those that ValidationErrorTest expects of the validator, so a change of
// wording has to reach both tables.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteConfigurationTest,
    ::testing::Values(RemoteFieldCase{"noHost", "alice", std::nullopt, "/k",
                          "Remote destination requires a hostname and a username."},
        RemoteFieldCase{"noUser", std::nullopt, "nas", "/k", "Remote destination requires a hostname and a username."},
        RemoteFieldCase{
            "userAsOption", "-oProxyCommand=x", "nas", "/k", "Remote username contains unsupported characters."},
        RemoteFieldCase{"hostAsOption", "alice", "-oProxyCommand=x", "/k",
            "Remote hostname is invalid. Use a DNS name, .local name, or IPv4 address."},
        RemoteFieldCase{"keyWithLineFeed", "alice", "nas", "/k\n", "SSH private-key path is invalid."},
        RemoteFieldCase{"emptyKey", "alice", "nas", "", "SSH private-key path is invalid."}),
    testing::RowName());

TEST(RsyncInvocationTest, LocalDestinationNeedsNoRemoteFields)
{
    auto configuration = localConfiguration();
    // An empty key path is refused for a remote destination, as the row emptyKey shows, so
    // acceptance here means that the remote checks were skipped.
    configuration.sshKeyPath = "";
    EXPECT_NO_THROW(RsyncInvocation::validateRemoteConfiguration(configuration));
}

// rsync reads a backslash as an escape only in a pattern with a wildcard character.
TEST(RsyncInvocationTest, AnExactPathPatternMatchesOnlyThatPath)
{
    // The leading slash ties the pattern to the top of the transfer; without it the pattern could
    // also match a path of the same ending deeper down.
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A/01 Song.flac"), "/A/01 Song.flac");
    // No wildcard here, so the backslash is literal and must stay single; doubling it would make
    // the pattern miss the file.
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A/AC\\DC.flac"), "/A/AC\\DC.flac");
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A/01 [Live] *Take?.flac"), "/A/01 \\[Live] \\*Take\\?.flac");
    // The bracket turns the whole pattern into one with wildcards, so the backslash in the
    // folder's name now has to be doubled too. The closing bracket needs no escape once the
    // opening one is literal.
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A\\B/[1].flac"), "/A\\\\B/\\[1].flac");
    const auto arguments = RsyncInvocation::mirrorArguments(
        SyncConfiguration{.sourcePath = "/m/", .destination = {}}, {.leftOut = {"A/[1].flac"}});
    // A file left out is both protected and excluded, as in leavesAlone. Counting also catches a
    // rule that was added twice, which has would not notice.
    EXPECT_EQ(std::ranges::count(arguments, "--filter=P /A/\\[1].flac"), 1);
    EXPECT_EQ(std::ranges::count(arguments, "--exclude=/A/\\[1].flac"), 1);
}

} // namespace
} // namespace vellora

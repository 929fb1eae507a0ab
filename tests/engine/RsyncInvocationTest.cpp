#include "engine/RsyncInvocation.h"

#include "RowName.h"
#include "config/SSHInvocation.h"
#include "engine/SyncEngineError.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using Arguments = std::vector<std::string>;

const Arguments kSsh{"-o", "BatchMode=yes", "-o", "ConnectTimeout=5", "-o", "ConnectionAttempts=1", "-o",
    "ControlMaster=no", "-o", "ControlPersist=no", "-o", "ControlPath=none"};
const std::string kTransportOptions = " -o BatchMode=yes -o ConnectTimeout=5 -o ConnectionAttempts=1"
                                      " -o ControlMaster=no -o ControlPersist=no -o ControlPath=none";

SyncConfiguration localConfiguration()
{
    SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
    configuration.sourcePath = "/music/";
    configuration.destination.path = "/media/a/Disk/Music/";
    return configuration;
}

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

const Arguments kMirrorHead{"-av", "--itemize-changes", "--delete", "--delete-excluded", "--iconv=UTF-8,UTF-8",
    "--secluded-args", "--exclude=.DS_Store", "--exclude=._*", "--exclude=.Spotlight-V100", "--exclude=.Trashes",
    "--filter=P /library.json", "--exclude=/library.json", "--exclude=/.library.json.??????",
    "--filter=P /.vellora-versions", "--exclude=/.vellora-versions"};

Arguments joined(std::initializer_list<Arguments> parts)
{
    Arguments all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(RsyncInvocationTest, LocalMirrorLists)
{
    const auto configuration = localConfiguration();
    const auto dry = RsyncInvocation::mirrorArguments(configuration, true);
    EXPECT_EQ(dry.size(), 19u);
    EXPECT_EQ(dry, joined({kMirrorHead, {"--dry-run", "--out-format=%i|%n", "/music/", "/media/a/Disk/Music/"}}));
    EXPECT_EQ(RsyncInvocation::mirrorArguments(configuration, false),
        joined({kMirrorHead,
            {"--out-format=%i|%n|%b", "--no-inc-recursive", "--outbuf=L", "--info=progress2", "/music/",
                "/media/a/Disk/Music/"}}));
    // The synchronization deletes no more than its check announced, none included.
    EXPECT_EQ(RsyncInvocation::mirrorArguments(configuration, false, 0),
        joined({kMirrorHead,
            {"--max-delete=0", "--out-format=%i|%n|%b", "--no-inc-recursive", "--outbuf=L", "--info=progress2",
                "/music/", "/media/a/Disk/Music/"}}));
    // What it deletes or replaces goes into its run's folder, relative to the destination; a
    // dry run keeps nothing.
    const std::string run = "2026-12-16 103000";
    EXPECT_EQ(RsyncInvocation::mirrorArguments(
                  configuration, false, 2, std::nullopt, FileSystemFamily::keepsLinuxAttributes, run),
        joined({kMirrorHead,
            {"--backup", "--backup-dir=.vellora-versions/2026-12-16 103000", "--max-delete=2", "--out-format=%i|%n|%b",
                "--no-inc-recursive", "--outbuf=L", "--info=progress2", "/music/", "/media/a/Disk/Music/"}}));
    EXPECT_EQ(RsyncInvocation::mirrorArguments(
                  configuration, true, std::nullopt, std::nullopt, FileSystemFamily::keepsLinuxAttributes, run),
        dry);
}

// The versions folder is listed and pruned with rsync, on a drive or through ssh alike.
TEST(RsyncInvocationTest, KeptVersionsAreListedAndRemovedWithRsync)
{
    EXPECT_EQ(RsyncInvocation::keptVersionsListArguments(localConfiguration()),
        (Arguments{"--list-only", "-r", "--no-human-readable", "--iconv=UTF-8,UTF-8", "--secluded-args",
            "/media/a/Disk/Music/.vellora-versions"}));
    const auto removal = RsyncInvocation::keptVersionsRemovalArguments(
        remoteConfiguration(std::nullopt), "/tmp/E", {"2020-01-01 080000", "2020-02-01 080000"});
    EXPECT_EQ(Arguments(removal.begin(), removal.begin() + 7),
        (Arguments{"-r", "--delete", "--iconv=UTF-8,UTF-8", "--secluded-args", "--include=/2020-01-01 080000/***",
            "--include=/2020-02-01 080000/***", "--exclude=*"}));
    EXPECT_EQ(Arguments(removal.end() - 2, removal.end()),
        (Arguments{"/tmp/E/", "alice@nas.local:/srv/music/.vellora-versions/"}));
    EXPECT_EQ(RsyncInvocation::keptPathsRemovalArguments(
                  remoteConfiguration(std::nullopt), "2026-12-16 103000", {"A/it's.flac"})
                  .back(),
        "cd -- '/srv/music/.vellora-versions/2026-12-16 103000' && rm -rf -- 'A/it'\\''s.flac'");
}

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
    const Arguments mirrorRest(kMirrorHead.begin() + 1, kMirrorHead.end());
    // A drive that stores names under look-alikes reads them from the source's view under the
    // stored names, whose links are copied as what they point at, and keeps their list.
    const Arguments storedNames = family == FileSystemFamily::keepsLinuxAttributes
        ? Arguments{}
        : Arguments{"--filter=P /.vellora-sync-names.json", "--exclude=/.vellora-sync-names.json",
            "--copy-unsafe-links", "--info=symsafe0"};
    EXPECT_EQ(RsyncInvocation::mirrorArguments(configuration, true, std::nullopt, std::nullopt, family),
        joined({attributes, mirrorRest, storedNames,
            {"--dry-run", "--out-format=%i|%n", "/music/", "/media/a/Disk/Music/"}}));

    const auto publication = RsyncInvocation::indexPublicationArguments(configuration, std::nullopt, family);
    const auto keepsEverything = RsyncInvocation::indexPublicationArguments(configuration);
    EXPECT_EQ(publication, joined({indexAttributes, Arguments(keepsEverything.begin() + 1, keepsEverything.end())}));
    const auto invalidation
        = RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/empty", std::nullopt, family);
    const auto plainInvalidation = RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/empty");
    EXPECT_EQ(
        invalidation, joined({indexAttributes, Arguments(plainInvalidation.begin() + 1, plainInvalidation.end())}));
}

INSTANTIATE_TEST_SUITE_P(Families, DestinationFileSystemTest,
    ::testing::Values(FileSystemCase{"ext4", FileSystemFamily::keepsLinuxAttributes, {"-av"}, {"-a"}},
        FileSystemCase{"fat", FileSystemFamily::fat, {"-rtv", "--modify-window=1"}, {"-rt", "--modify-window=1"}},
        FileSystemCase{"exfat", FileSystemFamily::exfat, {"-rtv", "--modify-window=1"}, {"-rt", "--modify-window=1"}},
        FileSystemCase{"ntfs", FileSystemFamily::ntfs, {"-rltv"}, {"-rlt"}}),
    testing::RowName());

TEST(RsyncInvocationTest, TheServerIsAskedForTheFileSystemOfTheNearestExistingFolder)
{
    const auto arguments = RsyncInvocation::remoteFileSystemArguments(remoteConfiguration(std::nullopt));
    EXPECT_EQ(arguments.back(),
        "p='/srv/music/'; while [ ! -e \"$p\" ] && [ \"$p\" != / ]; do p=$(dirname -- \"$p\"); done; "
        "stat -f -c %T -- \"$p\"");
    EXPECT_EQ(arguments[arguments.size() - 2], "alice@nas.local");
}

TEST(RsyncInvocationTest, RemoteListsCarryTheTransportAndEndWithTheTarget)
{
    const auto configuration = remoteConfiguration(2222);
    const Arguments transport{
        "--timeout=30", "-e", "/usr/bin/ssh -i '/home/alice/.ssh/my key' -p 2222" + kTransportOptions};
    EXPECT_EQ(RsyncInvocation::mirrorArguments(configuration, true),
        joined(
            {kMirrorHead, transport, {"--dry-run", "--out-format=%i|%n", "/music/", "alice@nas.local:/srv/music/"}}));
    EXPECT_EQ(RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/EMPTY"),
        joined({{"-a", "--delete", "--itemize-changes", "--iconv=UTF-8,UTF-8", "--secluded-args",
                    "--include=/library.json", "--exclude=/*", "--out-format=%i|%n|%b", "--outbuf=L"},
            transport, {"/tmp/EMPTY/", "alice@nas.local:/srv/music/"}}));
    EXPECT_EQ(RsyncInvocation::indexPublicationArguments(configuration),
        joined({{"-a", "--itemize-changes", "--iconv=UTF-8,UTF-8", "--secluded-args", "--out-format=%i|%n|%b",
                    "--outbuf=L"},
            transport, {"/music/library.json", "alice@nas.local:/srv/music/"}}));
}

TEST(RsyncInvocationTest, AbsentPortMeans22)
{
    const auto configuration = remoteConfiguration(std::nullopt);
    const auto arguments = RsyncInvocation::mirrorArguments(configuration, false);
    EXPECT_NE(arguments[17].find(" -p 22 "), std::string::npos) << arguments[17];
    EXPECT_EQ(RsyncInvocation::remoteVersionCheckArguments(configuration),
        joined({{"-i", "/home/alice/.ssh/my key", "-p", "22"}, kSsh, {"alice@nas.local", "rsync --version"}}));
}

TEST(RsyncInvocationTest, FreeSpaceIsAskedOfTheNearestExistingFolderQuotedForTheServersShell)
{
    auto configuration = remoteConfiguration(std::nullopt);
    configuration.destination.path = "/srv/it's music/";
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
    const auto shared = [&](bool isMaster) { return SSHInvocation::connectionOptions(socket, isMaster); };
    EXPECT_EQ(RsyncInvocation::sharedConnectionMasterArguments(configuration, socket),
        joined({{"-N", "-i", "/home/alice/.ssh/my key", "-p", "22"}, shared(true), {"alice@nas.local"}}));
    EXPECT_EQ(RsyncInvocation::remoteVersionCheckArguments(configuration, socket),
        joined({{"-i", "/home/alice/.ssh/my key", "-p", "22"}, shared(false), {"alice@nas.local", "rsync --version"}}));
    EXPECT_NE(RsyncInvocation::mirrorArguments(configuration, true, std::nullopt, socket)[17].find(
                  " -o 'ControlPath=" + socket + "'"),
        std::string::npos);
}

TEST(RsyncInvocationTest, PublicationNeverDoublesTheSlash)
{
    auto configuration = localConfiguration();
    EXPECT_EQ(RsyncInvocation::indexPublicationArguments(configuration).end()[-2], "/music/library.json");
    configuration.sourcePath = "/music";
    EXPECT_EQ(RsyncInvocation::indexPublicationArguments(configuration).end()[-2], "/music/library.json");
    EXPECT_EQ(RsyncInvocation::indexInvalidationArguments(configuration, "/tmp/E/").end()[-2], "/tmp/E/");
}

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
        FAIL() << "accepted";
    } catch (const SyncEngineError& error) {
        EXPECT_EQ(
            error.reason(), SyncEngineError::Reason(SyncEngineError::InvalidRemoteConfiguration{GetParam().message}));
        EXPECT_EQ(
            error.message(), std::string("The remote destination configuration is invalid. ") + GetParam().message);
    }
}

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
    configuration.sshKeyPath = "";
    EXPECT_NO_THROW(RsyncInvocation::validateRemoteConfiguration(configuration));
}

// rsync reads a backslash as an escape only in a pattern with a wildcard character.
TEST(RsyncInvocationTest, AnExactPathPatternMatchesOnlyThatPath)
{
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A/01 Song.flac"), "/A/01 Song.flac");
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A/AC\\DC.flac"), "/A/AC\\DC.flac");
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A/01 [Live] *Take?.flac"), "/A/01 \\[Live] \\*Take\\?.flac");
    EXPECT_EQ(RsyncInvocation::exactPathPattern("A\\B/[1].flac"), "/A\\\\B/\\[1].flac");
    const auto arguments = RsyncInvocation::mirrorArguments(SyncConfiguration{.sourcePath = "/m/", .destination = {}},
        false, std::nullopt, std::nullopt, FileSystemFamily::keepsLinuxAttributes, std::nullopt, {"A/[1].flac"});
    EXPECT_EQ(std::ranges::count(arguments, "--filter=P /A/\\[1].flac"), 1);
    EXPECT_EQ(std::ranges::count(arguments, "--exclude=/A/\\[1].flac"), 1);
}

} // namespace
} // namespace vellora

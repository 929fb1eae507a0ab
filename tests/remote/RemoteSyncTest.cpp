#include "RemoteFixture.h"
#include "config/RemoteLocationSetupService.h"
#include "config/SSHInvocation.h"
#include "engine/FreeSpace.h"
#include "engine/KeptVersions.h"
#include "engine/RsyncInvocation.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/SyncEngine.h"
#include "engine/SyncEngineError.h"
#include "platform/processes/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <thread>

namespace vellora {
namespace {

using testing::readFile;
using testing::writeFile;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

struct RemoteSyncTest : testing::RemoteFixture {
    fs::path source = folder.makeFolder("Music");

    void write(const std::string& relative, const std::string& contents) const
    {
        fs::create_directories((source / relative).parent_path());
        writeFile(source / relative, contents);
    }
};

TEST_F(RemoteSyncTest, PreviewSynchronizationAndIndexRunsOverThePairedKey)
{
    const auto profile = destination((server.home / "Mirror").string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);

    write("Björk/Homogenic/01 Jóga.flac", "jóga");
    write("A/it's \"quoted\" and blank.flac", "quoted");
    write("-leading dash.flac", "dash");
    write("library.json", "{\"albums\":[]}");
    const auto config = configuration(source.string() + "/", profile);
    const auto noLines = [](const Lines&) {};

    const SyncPreview preview = RsyncPreviewParser::parse(SyncEngine(config).runRsync(RsyncRun::preview(), noLines));
    EXPECT_THAT(preview.newFiles,
        ::testing::UnorderedElementsAre(
            "Björk/Homogenic/01 Jóga.flac", "A/it's \"quoted\" and blank.flac", "-leading dash.flac"));
    EXPECT_FALSE(fs::exists(server.home / "Mirror")) << "a preview changed the server";

    Lines streamed;
    SyncEngine(config).runRsync(
        RsyncRun::mirror(), [&](const Lines& lines) { streamed.insert(streamed.end(), lines.begin(), lines.end()); });
    EXPECT_EQ(readFile(server.home / "Mirror/Björk/Homogenic/01 Jóga.flac"), "jóga");
    EXPECT_EQ(readFile(server.home / "Mirror/A/it's \"quoted\" and blank.flac"), "quoted");
    EXPECT_EQ(readFile(server.home / "Mirror/-leading dash.flac"), "dash");
    EXPECT_FALSE(fs::exists(server.home / "Mirror/library.json")) << "the mirror carried the index";
    EXPECT_THAT(streamed, ::testing::Contains(::testing::StartsWith("<f+++++++++|-leading dash.flac|")));

    SyncEngine(config).runRsync(RsyncRun::indexPublication(), noLines);
    EXPECT_EQ(readFile(server.home / "Mirror/library.json"), "{\"albums\":[]}");
    SyncEngine(config).runRsync(RsyncRun::indexInvalidation(), noLines);
    EXPECT_FALSE(fs::exists(server.home / "Mirror/library.json"));
    EXPECT_TRUE(fs::exists(server.home / "Mirror/-leading dash.flac"));

    const auto verification = SyncEngine(config).runRsync(RsyncRun::preview(), noLines);
    EXPECT_FALSE(RsyncPreviewParser::parse(verification).hasChanges()) << verification;
}

// Kept over SSH too: the versions folder lies in the destination, and is listed, cleaned and
// pruned through the same rsync and ssh, whatever the names hold.
TEST_F(RemoteSyncTest, DeletedFilesAreKeptListedAndRemovedOnTheServer)
{
    const fs::path mirror = server.home / "it's kept";
    const auto profile = destination(mirror.string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    write("Album/it's a.flac", "a");
    write("Album/b.flac", "b");
    write("Album/$(c).flac", "c");
    const auto config = configuration(source.string() + "/", profile);
    const auto noLines = [](const Lines&) {};
    SyncEngine(config).runRsync(RsyncRun::mirror(), noLines);

    fs::remove(source / "Album/it's a.flac");
    fs::remove(source / "Album/$(c).flac");
    const std::string run = "2026-12-16 103000";
    {
        SyncEngine engine(config);
        engine.keepVersionsAs(run, KeptVersions::Record{1, *KeptVersions::runTime(run)});
        engine.runRsync(RsyncRun::mirror(), noLines);
        engine.forgetKeptPaths(run, {"Album/$(c).flac", "../b.flac"});
    }
    const fs::path kept = mirror / KeptVersions::folderName / run;
    EXPECT_EQ(readFile(kept / "Album/it's a.flac"), "a");
    EXPECT_FALSE(fs::exists(kept / "Album/$(c).flac"));
    EXPECT_TRUE(fs::exists(mirror / "Album/b.flac")) << "nothing outside the run's folder is removed";
    EXPECT_EQ(SyncEngine(config).keptVersions(), (std::vector<KeptVersions::Run>{{run, 1, 1, {"Album/it's a.flac"}}}));
    EXPECT_FALSE(RsyncPreviewParser::parse(SyncEngine(config).runRsync(RsyncRun::preview(), noLines)).hasChanges())
        << "the versions folder is neither mirrored nor deleted";

    // Brought back from the server into the library, and never over a file already there.
    write("Album/it's a.flac", "changed since");
    EXPECT_TRUE(SyncEngine(config).restoreKeptVersions(run, {}, source.string(), false, false).empty());
    EXPECT_EQ(readFile(source / "Album/it's a.flac"), "changed since");
    fs::remove(source / "Album/it's a.flac");
    EXPECT_EQ(SyncEngine(config).restoreKeptVersions(run, {"Album/it's a.flac"}, source.string(), false, true),
        std::vector<std::string>{"Album/it's a.flac"});
    EXPECT_FALSE(fs::exists(source / "Album/it's a.flac")) << "a dry run restored";
    SyncEngine(config).restoreKeptVersions(run, {"Album/it's a.flac"}, source.string(), false, false);
    EXPECT_EQ(readFile(source / "Album/it's a.flac"), "a");

    SyncEngine(config).removeKeptVersions({run});
    EXPECT_TRUE(SyncEngine(config).keptVersions().empty());
    EXPECT_TRUE(fs::exists(mirror / "Album/b.flac"));
}

// The server's df answers for the folder, whatever its name holds, or for its nearest existing
// parent before the first synchronization makes it.
TEST_F(RemoteSyncTest, TheServerTellsItsFreeSpace)
{
    const fs::path mirror = server.home / "it's $(touch ran) mirror";
    const auto profile = destination(mirror.string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    write("a.flac", "a");
    const auto config = configuration(source.string() + "/", profile);
    SyncEngine(config).runRsync(RsyncRun::mirror(), [](const Lines&) {});

    const auto freeBytes = SyncEngine(config).destinationFreeBytes();
    ASSERT_TRUE(freeBytes.has_value());
    // The server is this machine; other tests write to the same disk meanwhile. Its home is
    // the server account's own, so the client asks the folder that holds it.
    const std::int64_t local = FreeSpace::ofLocalFolder(server.home.parent_path()).value_or(0);
    EXPECT_NEAR(static_cast<double>(*freeBytes), static_cast<double>(local), 256.0 * 1024 * 1024);
    EXPECT_FALSE(fs::exists(server.home / "ran"));

    const auto missing = destination((server.home / "Missing" / "Music").string() + "/");
    const auto parentFreeBytes = SyncEngine(configuration(source.string() + "/", missing)).destinationFreeBytes();
    ASSERT_TRUE(parentFreeBytes.has_value());
    EXPECT_NEAR(static_cast<double>(*parentFreeBytes), static_cast<double>(local), 256.0 * 1024 * 1024);
}

// A server whose df never answers (a stale network mount) is given up on, like a silent server
// by rsync, and the synchronization goes on without knowing.
TEST_F(RemoteSyncTest, AServerThatNeverTellsItsFreeSpaceIsGivenUpOn)
{
    const auto profile = destination((server.home / "Stale").string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    auto ssh = ChildProcess::start(SSHInvocation::executablePath,
        {"-i", keyPath, "-p", std::to_string(server.port), "-o", "BatchMode=yes", server.user + "@127.0.0.1",
            "mkdir -p stale && printf '#!/bin/sh\\nexec sleep 300\\n' >stale/df && chmod 755 stale/df && "
            "sed -i \"s|^|environment=\\\"PATH=$HOME/stale:/usr/bin:/bin\\\" |\" .ssh/authorized_keys"});
    const std::string said = ssh.readOutputToEnd();
    ASSERT_EQ(ssh.reap(), 0) << said;

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(SyncEngine(configuration(source.string() + "/", profile)).destinationFreeBytes(), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(waited, std::chrono::seconds(29));
    EXPECT_LT(waited, std::chrono::seconds(60));
}

// Asked of the folder's nearest existing parent, quoted for the server's shell; a server that
// cannot be asked is taken to keep Linux's attributes.
TEST_F(RemoteSyncTest, TheServerNamesTheFileSystemOfTheDestination)
{
    const auto profile = destination((server.home / "it's $(touch ran) new" / "Music").string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    ChildProcess stat = ChildProcess::start("/usr/bin/stat", {"-f", "-c", "%T", server.home.string()});
    std::string expected = stat.readOutputToEnd();
    ASSERT_EQ(stat.reap(), 0);
    expected.pop_back();

    const FileSystemType found = SyncEngine(configuration(source.string() + "/", profile)).destinationFileSystem();
    EXPECT_EQ(found.name, expected);
    EXPECT_FALSE(fs::exists(server.home / "ran"));

    const FileSystemType unreachable
        = SyncEngine(configuration(source.string() + "/", destination("/srv/music/", 1))).destinationFileSystem();
    EXPECT_TRUE(unreachable.keepsLinuxAttributes());
}

/// Whether `condition` holds within `limit`, asked every tenth of a second.
bool becomesTrueWithin(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    for (const auto end = std::chrono::steady_clock::now() + limit; !condition();) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

/// Whether the process `pid`, which is not this one's child, is gone within `limit`.
bool endsWithin(pid_t pid, std::chrono::seconds limit)
{
    return becomesTrueWithin([&] { return ::kill(pid, 0) != 0; }, limit);
}

/// The folders that shared connections keep their sockets in.
std::vector<fs::path> sharedConnectionFolders()
{
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().starts_with("vellora-ssh-"))
            folders.push_back(entry.path());
    return folders;
}

// An operation's runs go through one connection, started at its first run: with the key replaced
// after that, its later runs still get in, while a new operation, which must log in, does not.
// The connection, its process and its folder end with the operation.
TEST_F(RemoteSyncTest, AnOperationsRunsShareOneConnectionThatEndsWithIt)
{
    const auto profile = destination((server.home / "Shared").string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    write("a.flac", "a");
    const auto config = configuration(source.string() + "/", profile);
    ASSERT_TRUE(sharedConnectionFolders().empty());

    // The first run connects on its own beside the master; the second goes through the master.
    auto engine = std::make_unique<SyncEngine>(config);
    engine->shareOneConnection();
    ASSERT_TRUE(engine->validateRemoteRsync());
    EXPECT_TRUE(engine->destinationFreeBytes().has_value()) << "asked of the folder holding the mirror-to-be";
    const auto folders = sharedConnectionFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(fs::status(folders.front()).permissions(), fs::perms::owner_all) << "only this user may enter";
    const std::string socket = (folders.front() / "master").string();
    auto check = ChildProcess::start(
        SSHInvocation::executablePath, {"-O", "check", "-o", "ControlPath=" + socket, server.user + "@127.0.0.1"});
    const std::string answer = check.readOutputToEnd();
    ASSERT_EQ(check.reap(), 0) << answer;
    const auto pidAt = answer.find("pid=");
    ASSERT_NE(pidAt, std::string::npos) << answer;
    const pid_t master = std::stoi(answer.substr(pidAt + 4));

    // Another key in its place: new logins are refused, with no warning in any run's output.
    fs::rename(keyPath, keyPath + ".away");
    fs::remove(keyPath + ".pub");
    auto keygen = ChildProcess::start("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keyPath});
    keygen.readOutputToEnd();
    ASSERT_EQ(keygen.reap(), 0);
    engine->runRsync(RsyncRun::mirror(), [](const Lines&) {});
    EXPECT_EQ(readFile(server.home / "Shared/a.flac"), "a");
    EXPECT_TRUE(engine->destinationFreeBytes().has_value());
    EXPECT_THROW(SyncEngine(config).validateRemoteRsync(), SyncEngineError) << "a new operation logs in anew";
    fs::remove(keyPath);
    fs::rename(keyPath + ".away", keyPath);

    engine.reset();
    EXPECT_TRUE(sharedConnectionFolders().empty());
    EXPECT_TRUE(endsWithin(master, std::chrono::seconds(5))) << "the master connection is gone";

    // A server that cannot be reached fails each run as before, and leaves nothing behind.
    {
        SyncEngine unreachable(configuration(source.string() + "/", destination("/nowhere/", 1)));
        unreachable.shareOneConnection();
        EXPECT_THROW(unreachable.validateRemoteRsync(), SyncEngineError);
        EXPECT_THROW(unreachable.validateRemoteRsync(), SyncEngineError);
    }
    EXPECT_TRUE(sharedConnectionFolders().empty());
}

// One question, as `status` asks, logs in once: no master is started for it.
TEST_F(RemoteSyncTest, ASingleQuestionSharesNoConnection)
{
    const auto profile = destination((server.home / "Single").string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    SyncEngine engine(configuration(source.string() + "/", profile));
    ASSERT_TRUE(engine.validateRemoteRsync());
    ASSERT_TRUE(engine.validateRemoteRsync());
    EXPECT_TRUE(sharedConnectionFolders().empty());
}

// Killed with its watchdog (`pkill -9 -f vellora-sync`), the program leaves its master behind:
// the master ends on its own once idle, and the next connection removes the folder it left.
TEST_F(RemoteSyncTest, AMasterLeftBehindEndsOnItsOwnAndItsFolderGoes)
{
    const auto profile = destination((server.home / "Left").string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    const auto config = configuration(source.string() + "/", profile);
    const fs::path left = fs::temp_directory_path() / "vellora-ssh-left";
    fs::create_directory(left);
    ChildProcess master = ChildProcess::start(SSHInvocation::executablePath,
        RsyncInvocation::sharedConnectionMasterArguments(config, (left / "master").string()));
    master.readOutputToEnd();
    ASSERT_EQ(master.reap(), 0) << "the master went to the background once logged in";
    ASSERT_TRUE(fs::is_socket(left / "master"));
    const auto idle = std::chrono::seconds(SSHInvocation::sharedConnectionIdleSeconds);
    EXPECT_TRUE(becomesTrueWithin([&] { return !fs::exists(left / "master"); }, idle + std::chrono::seconds(10)))
        << "the master ended on its own";

    // Not yet: a folder of a master still connecting looks the same while it is young.
    const fs::path young = fs::temp_directory_path() / "vellora-ssh-young";
    fs::create_directory(young);
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::minutes(3));
    SyncEngine engine(config);
    engine.shareOneConnection();
    ASSERT_TRUE(engine.validateRemoteRsync());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(young));
    fs::remove(young);
}

} // namespace
} // namespace vellora

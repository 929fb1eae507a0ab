#include "RemoteFixture.h"
#include "config/RemoteLocationSetupService.h"
#include "engine/FreeSpace.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/SyncEngine.h"

#include <gmock/gmock.h>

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

    const SyncPreview preview = RsyncPreviewParser::parse(SyncEngine(config).runRsync(true, false, false, noLines));
    EXPECT_THAT(preview.newFiles,
        ::testing::UnorderedElementsAre(
            "Björk/Homogenic/01 Jóga.flac", "A/it's \"quoted\" and blank.flac", "-leading dash.flac"));
    EXPECT_FALSE(fs::exists(server.home / "Mirror")) << "a preview changed the server";

    Lines streamed;
    SyncEngine(config).runRsync(
        false, false, false, [&](const Lines& lines) { streamed.insert(streamed.end(), lines.begin(), lines.end()); });
    EXPECT_EQ(readFile(server.home / "Mirror/Björk/Homogenic/01 Jóga.flac"), "jóga");
    EXPECT_EQ(readFile(server.home / "Mirror/A/it's \"quoted\" and blank.flac"), "quoted");
    EXPECT_EQ(readFile(server.home / "Mirror/-leading dash.flac"), "dash");
    EXPECT_FALSE(fs::exists(server.home / "Mirror/library.json")) << "the mirror carried the index";
    EXPECT_THAT(streamed, ::testing::Contains(::testing::StartsWith("<f+++++++++|-leading dash.flac|")));

    SyncEngine(config).runRsync(false, false, true, noLines);
    EXPECT_EQ(readFile(server.home / "Mirror/library.json"), "{\"albums\":[]}");
    SyncEngine(config).runRsync(false, true, false, noLines);
    EXPECT_FALSE(fs::exists(server.home / "Mirror/library.json"));
    EXPECT_TRUE(fs::exists(server.home / "Mirror/-leading dash.flac"));

    const auto verification = SyncEngine(config).runRsync(true, false, false, noLines);
    EXPECT_FALSE(RsyncPreviewParser::parse(verification).hasChanges()) << verification;
}

// The server's df answers for the folder, whatever its name holds; a folder it cannot see
// answers nothing, and the synchronization then goes on without knowing.
TEST_F(RemoteSyncTest, TheServerTellsItsFreeSpace)
{
    const fs::path mirror = server.home / "it's $(touch ran) mirror";
    const auto profile = destination(mirror.string() + "/");
    RemoteLocationSetupService().installPublicKey(profile, server.password, keyPath);
    write("a.flac", "a");
    const auto config = configuration(source.string() + "/", profile);
    SyncEngine(config).runRsync(false, false, false, [](const Lines&) {});

    const auto freeBytes = SyncEngine(config).destinationFreeBytes();
    ASSERT_TRUE(freeBytes.has_value());
    // The server is this machine; other tests write to the same disk meanwhile. Its home is
    // the server account's own, so the client asks the folder that holds it.
    const std::int64_t local = FreeSpace::ofLocalFolder(server.home.parent_path()).value_or(0);
    EXPECT_NEAR(static_cast<double>(*freeBytes), static_cast<double>(local), 256.0 * 1024 * 1024);
    EXPECT_FALSE(fs::exists(server.home / "ran"));

    const auto missing = destination((server.home / "Missing").string() + "/");
    EXPECT_EQ(SyncEngine(configuration(source.string() + "/", missing)).destinationFreeBytes(), std::nullopt);
}

} // namespace
} // namespace vellora

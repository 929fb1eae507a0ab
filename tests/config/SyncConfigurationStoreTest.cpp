/*
 * Checks that a configuration survives the trip to its settings file and back, and that a file the
 * store cannot use yields the default and stays as it was. A fresh temporary folder per test holds
 * the file; a test plants text with storeBlob() or saves through the store, then compares the
 * loaded value or the bytes on disk. One known configuration, held as text and as a value, is the
 * reference.
 */
#include "config/SyncConfigurationStore.h"

#include "RowName.h"
#include "TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace vellora {
namespace {

using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

constexpr const char* kKey = "VelloraSync.Configuration";

// Compared byte for byte after a save, so key order, the lack of spaces and the upper-case
// identifier count. remoteConfiguration() spells the identifier in lower case, which shows that
// parsing ignores case.
const char* const kRemoteConfiguration
    = R"({"sourcePath":"/music/","destination":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"NAS","kind":"remote",)"
      R"("user":"alice","host":"nas.local","port":2222,"path":"/srv/music/"},"sshKeyPath":"/home/alice/.ssh/vellora_sync"})";

SyncConfiguration remoteConfiguration()
{
    return SyncConfiguration{
        .sourcePath = "/music/",
        .destination =
            DestinationProfile{
                .id = *Uuid::fromString("6f9619ff-8b86-d011-b42d-00c04fc964ff"),
                .name = "NAS",
                .kind = DestinationKind::remote,
                .user = "alice",
                .host = "nas.local",
                .port = 2222,
                .path = "/srv/music/",
            },
        .sshKeyPath = "/home/alice/.ssh/vellora_sync",
    };
}

// Members are built in the order declared: settings needs folder, and store and blobFile need
// settings. The settings folder is not created here, so a test can see whether load() makes it.
struct StoreFixture : ::testing::Test {
    TemporaryFolder folder;
    fs::path settings = folder.path() / "vellora-sync";
    SyncConfigurationStore store{SettingsStore(settings)};
    fs::path blobFile = settings / kKey;

    void storeBlob(const std::string& blob)
    {
        fs::create_directories(settings);
        writeFile(blobFile, blob);
    }
};

using SyncConfigurationStoreTest = StoreFixture;

TEST_F(SyncConfigurationStoreTest, NothingStoredLoadsTheDefaultAndWritesNothing)
{
    const SyncConfiguration loaded = store.load();
    EXPECT_EQ(loaded, SyncConfiguration::defaultConfiguration());
    EXPECT_EQ(loaded.sourcePath, "");
    EXPECT_EQ(loaded.destination.id.toString(), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(loaded.destination.name, "Choose Destination");
    EXPECT_EQ(loaded.destination.kind, DestinationKind::local);
    EXPECT_EQ(loaded.destination.path, "");
    EXPECT_EQ(loaded.sshKeyPath, "/home/vellora-test/.ssh/vellora_sync");
    EXPECT_FALSE(fs::exists(settings));
}

TEST_F(SyncConfigurationStoreTest, SavesTheCompactFormWithUpperCaseIdentifier)
{
    store.save(remoteConfiguration());
    EXPECT_EQ(readFile(blobFile), kRemoteConfiguration);
    EXPECT_EQ(store.load(), remoteConfiguration());
}

// The planted keys are also out of order, so the exact text expected at the end shows that the
// store writes its own order.
TEST_F(SyncConfigurationStoreTest, AbsentOptionalFieldsAreOmittedAndNullReadsAsAbsent)
{
    storeBlob(R"({"sshKeyPath":"/k","sourcePath":"/s/","destination":{"path":"/d/","kind":"local","user":null,)"
              R"("host":null,"port":null,"name":"Drive","id":"00000000-0000-0000-0000-0000000000AB"}})");
    const SyncConfiguration loaded = store.load();
    EXPECT_FALSE(loaded.destination.user);
    EXPECT_FALSE(loaded.destination.host);
    EXPECT_FALSE(loaded.destination.port);
    EXPECT_EQ(loaded.destination.effectivePort(), 22);

    store.save(loaded);
    EXPECT_EQ(readFile(blobFile),
        R"({"sourcePath":"/s/","destination":{"id":"00000000-0000-0000-0000-0000000000AB",)"
        R"("name":"Drive","kind":"local","path":"/d/"},"sshKeyPath":"/k"})");
}

TEST_F(SyncConfigurationStoreTest, LegacyRsyncPathIsDroppedOnceAndLaterLoadsWriteNothing)
{
    auto legacy = nlohmann::json::parse(kRemoteConfiguration);
    // Even a null value counts as the legacy key being present, so the store has to look for the
    // key and not for a usable value.
    legacy["rsyncPath"] = nullptr;
    storeBlob(legacy.dump());

    EXPECT_EQ(store.load(), remoteConfiguration());
    const auto rewritten = nlohmann::json::parse(readFile(blobFile));
    std::vector<std::string> keys;
    for (const auto& [key, value] : rewritten.items())
        keys.push_back(key);
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"destination", "sourcePath", "sshKeyPath"}));

    // The word struct is required because stat also names the function called next. The load above
    // has already dropped the key, so this one has nothing to rewrite.
    struct stat before { };
    ::stat(blobFile.c_str(), &before);
    EXPECT_EQ(store.load(), remoteConfiguration());
    struct stat after { };
    ::stat(blobFile.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "a load without the legacy key rewrote the file";
}

struct BadBlob {
    const char* name;
    std::string blob;

    friend void PrintTo(const BadBlob& row, std::ostream* out) { *out << row.name; }
};

// StoreFixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UnusableConfigurationTest : public StoreFixture, public ::testing::WithParamInterface<BadBlob> { };

TEST_P(UnusableConfigurationTest, LoadsTheDefaultAndLeavesTheFileAsItWas)
{
    storeBlob(GetParam().blob);
    EXPECT_EQ(store.load(), SyncConfiguration::defaultConfiguration());
    EXPECT_EQ(readFile(blobFile), GetParam().blob);
}

// The value keeps its JSON type: "22" is stored as text, 22.5 as a fraction and nullptr as null.
std::string withDestinationField(const std::string& key, const nlohmann::json& value)
{
    auto json = nlohmann::json::parse(kRemoteConfiguration);
    json["destination"][key] = value;
    // A legacy key in an unusable blob must not trigger a rewrite either.
    json["rsyncPath"] = "/usr/bin/rsync";
    return json.dump();
}

std::string without(const std::string& key)
{
    auto json = nlohmann::json::parse(kRemoteConfiguration);
    json.erase(key);
    return json.dump();
}

// The truncated row keeps 60 characters and so ends inside the identifier, after 6F9619FF-8B86-D.
// The row largerThanAnySettings has 1048577 bytes, one more than 1 MiB. The last row is valid JSON
// followed by 1048576 spaces, so its size alone is the reason to refuse it.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableConfigurationTest,
    ::testing::Values(BadBlob{"empty", ""}, BadBlob{"truncated", std::string(kRemoteConfiguration).substr(0, 60)},
        BadBlob{"notJson", "sourcePath=/music"}, BadBlob{"array", "[]"},
        BadBlob{"missingKeyPath", without("sshKeyPath")}, BadBlob{"missingDestination", without("destination")},
        BadBlob{"unknownKind", withDestinationField("kind", "cloud")},
        BadBlob{"portAsText", withDestinationField("port", "22")},
        BadBlob{"portFraction", withDestinationField("port", 22.5)},
        BadBlob{"nameAsNumber", withDestinationField("name", 7)},
        BadBlob{"malformedId", withDestinationField("id", "not-a-uuid")},
        BadBlob{"missingPath", withDestinationField("path", nullptr)},
        // Parsing 100 MB of "[" once took gigabytes: a file this large is damaged, unread.
        BadBlob{"largerThanAnySettings", std::string(1024 * 1024 + 1, '[')},
        BadBlob{"validButPaddedPastTheLimit", kRemoteConfiguration + std::string(1024 * 1024, ' ')}),
    testing::RowName());

} // namespace
} // namespace vellora

/*
 * Exercises the pairing of a remote location: making or completing an SSH key pair, then handing
 * the public key over with a password through an expect script. Small shell scripts stand in for
 * ssh-keygen and expect and write each call to a log, so the tests can tell which programs ran,
 * with which arguments and environment, and in which cases none did. The key generator mostly
 * passes on to the real ssh-keygen, so the key files and their modes are real. HOME points into
 * the temporary folder for the length of each test.
 */
#include "config/RemoteLocationSetupService.h"

#include "ErrorOf.h"
#include "Profiles.h"
#include "RowName.h"
#include "TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vellora {
namespace {

using testing::errorOf;
using testing::readFile;
using testing::remoteProfile;
using testing::TemporaryFolder;
using testing::writeFile;
using SetupError = RemoteLocationSetupService::SetupError;
using Case = SetupError::Case;
namespace fs = std::filesystem;

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so a
// result compares directly with 0700. For a missing path stat() leaves the zeroed struct as it is,
// and the result 0 equals none of the expected modes.
mode_t modeOf(const fs::path& path)
{
    struct stat status { };
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

template <typename Run> std::optional<SetupError> setupErrorOf(Run run)
{
    return errorOf<SetupError>(run);
}

DestinationProfile server(std::optional<std::string> user, std::optional<std::string> host)
{
    return remoteProfile(std::move(user), std::move(host));
}

// `folder` comes first because the paths below are built from it. `home` is only a path: nothing
// here creates the folder, so a test can see whether the service did.
struct RemoteLocationSetupServiceTest : ::testing::Test {
    TemporaryFolder folder;
    fs::path log = folder.path() / "log";
    fs::path home = folder.path() / "home";
    std::string previousHome = std::getenv("HOME");

    // The environment belongs to the whole process and is inherited by the programs it starts.
    // `previousHome` was read during construction, before this changes the variable.
    void SetUp() override { ::setenv("HOME", home.c_str(), 1); }
    void TearDown() override { ::setenv("HOME", previousHome.c_str(), 1); }

    /// A stand-in program that notes each call (arguments, then the pairing variables and its
    /// input) in the log and then runs `body`.
    std::string program(const std::string& name, const std::string& body) const
    {
        // Sorting gives the variables a fixed order that a test can compare as one block. The body
        // comes last and decides the exit status; with an empty body it is that of `sort`, so a
        // grep that finds no variable doesn't make the program fail.
        const auto path = folder.path() / name;
        writeFile(path,
            "#!/bin/sh\necho \"" + name + " $*\" >> '" + log.string() + "'\nenv | grep '^VELLORA_SYNC_' | sort >> '"
                + log.string() + "'\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    // "$@" hands every argument on unchanged, while the log's $* joins them with spaces and loses
    // their borders.
    std::string loggingKeygen() const { return program("ssh-keygen", "exec /usr/bin/ssh-keygen \"$@\"\n"); }
};

TEST(PairingScriptTest, IsTwentyLinesWithoutAFinalLineFeed)
{
    const std::string_view script = RemoteLocationSetupService::pairingScript;
    EXPECT_EQ(std::ranges::count(script, '\n'), 19);
    EXPECT_FALSE(script.ends_with('\n'));
    EXPECT_TRUE(
        script.starts_with("set timeout 30\nlog_user 1\nspawn /usr/bin/ssh-copy-id -i $env(VELLORA_SYNC_PUBLIC_KEY)"));
    // The script names the variable and never holds the password itself. The `--` keeps a password
    // that begins with a dash from being read as an option of send, and \r is the Enter key.
    EXPECT_NE(script.find("\n        send -- \"$env(VELLORA_SYNC_PASSWORD)\\r\"\n"), std::string::npos);
    EXPECT_EQ(script.find('\t'), std::string::npos);
}

TEST_F(RemoteLocationSetupServiceTest, CreatesANewKeyPairInAPrivateFolder)
{
    const auto keyPath = (folder.path() / "home/.ssh/vellora_sync").string();
    const RemoteLocationSetupService service({.sshKeygen = loggingKeygen()});
    service.ensureKeyPair(keyPath);

    // The two spaces after -N are the trace of an empty argument: the key gets no passphrase.
    EXPECT_EQ(readFile(log), "ssh-keygen -q -t ed25519 -N  -C Vellora Sync -f " + keyPath + "\n");
    EXPECT_EQ(modeOf(folder.path() / "home"), 0700u);
    EXPECT_EQ(modeOf(folder.path() / "home/.ssh"), 0700u);
    EXPECT_EQ(modeOf(keyPath), 0600u);
    const std::string publicKey = readFile(keyPath + ".pub");
    EXPECT_TRUE(publicKey.starts_with("ssh-ed25519 ")) << publicKey;
    EXPECT_TRUE(publicKey.ends_with(" Vellora Sync\n")) << publicKey;

    service.ensureKeyPair(keyPath);
    EXPECT_EQ(std::ranges::count(readFile(log), '\n'), 1) << "a complete pair is used as it is";
}

TEST_F(RemoteLocationSetupServiceTest, DerivesAMissingPublicKeyAndLeavesThePrivateKey)
{
    // The space and the quote in the path show that it reaches ssh-keygen as one argument, without
    // a shell splitting it.
    const auto keyPath = (folder.path() / "my keys/o'key").string();
    RemoteLocationSetupService({.sshKeygen = "/usr/bin/ssh-keygen"}).ensureKeyPair(keyPath);
    const std::string expected = readFile(keyPath + ".pub");
    // Only the private key remains. Its mode then becomes 0400, unlike the 0600 of a new key, so
    // rewriting it or resetting its mode would show below.
    fs::remove(keyPath + ".pub");
    ::chmod(keyPath.c_str(), 0400);
    const std::string privateKey = readFile(keyPath);

    RemoteLocationSetupService({.sshKeygen = loggingKeygen()}).ensureKeyPair(keyPath);
    // With -y ssh-keygen prints the public key instead of writing a file, so the .pub file has to
    // be made from that output.
    EXPECT_EQ(readFile(log), "ssh-keygen -y -f " + keyPath + "\n");
    EXPECT_EQ(readFile(keyPath + ".pub"), expected);
    EXPECT_EQ(modeOf(keyPath + ".pub"), 0644u);
    EXPECT_EQ(readFile(keyPath), privateKey);
    EXPECT_EQ(modeOf(keyPath), 0400u);
}

TEST_F(RemoteLocationSetupServiceTest, APublicKeyAloneIsIncompleteAndNothingIsWritten)
{
    const auto keyPath = folder.path() / "vellora_sync";
    writeFile(keyPath.string() + ".pub", "ssh-ed25519 AAAA stray");
    const RemoteLocationSetupService service({.sshKeygen = loggingKeygen(), .expect = program("expect", "")});
    const auto error = setupErrorOf([&] { service.ensureKeyPair(keyPath.string()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), Case::keyPairIsIncomplete);
    EXPECT_EQ(error->message(),
        "The Vellora Sync SSH key pair is incomplete. Remove the incomplete key files or choose another key location.");
    const auto viaInstall
        = setupErrorOf([&] { service.installPublicKey(server("alice", "nas"), "secret", keyPath.string()); });
    ASSERT_TRUE(viaInstall);
    EXPECT_EQ(viaInstall->errorCase(), Case::keyPairIsIncomplete);
    EXPECT_FALSE(fs::exists(keyPath));
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(RemoteLocationSetupServiceTest, AFailingProgramReportsItsOutputOrTheGeneralMessage)
{
    const auto keyPath = (folder.path() / "vellora_sync").string();
    const auto loud = setupErrorOf([&] {
        RemoteLocationSetupService(
            {.sshKeygen = program("ssh-keygen", "echo '  Saving key failed: disk full  '\nexit 1\n")})
            .ensureKeyPair(keyPath);
    });
    ASSERT_TRUE(loud);
    EXPECT_EQ(*loud, SetupError(Case::commandFailed, "Saving key failed: disk full"));
    EXPECT_EQ(loud->message(), "Saving key failed: disk full");

    // The key pair is made first by the real ssh-keygen, so the failure comes from expect. Its log
    // lines go to a file and not to its output, which leaves no text to report.
    const auto silent = setupErrorOf([&] {
        RemoteLocationSetupService({.sshKeygen = loggingKeygen(), .expect = program("expect", "exit 1\n")})
            .installPublicKey(server("alice", "nas"), "secret", keyPath);
    });
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->message(), "The remote location could not be paired.");
}

TEST_F(RemoteLocationSetupServiceTest, ScriptTimeoutIsTimedOutNotFailed)
{
    // The status 124 selects the timeout error, and the printed "waiting" doesn't become the
    // message as the output of other failures does.
    const auto keyPath = (folder.path() / "vellora_sync").string();
    const auto error = setupErrorOf([&] {
        RemoteLocationSetupService(
            {.sshKeygen = loggingKeygen(), .expect = program("expect", "echo waiting\nexit 124\n")})
            .installPublicKey(server("alice", "nas"), "secret", keyPath);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), Case::pairingTimedOut);
    EXPECT_EQ(error->message(), "Pairing timed out. Check the hostname, port, and network connection.");
}

TEST_F(RemoteLocationSetupServiceTest, ThePasswordTravelsInTheEnvironmentOnly)
{
    const auto keyPath = (folder.path() / "vellora_sync").string();
    const auto input = folder.path() / "input";
    RemoteLocationSetupService(
        {.sshKeygen = loggingKeygen(), .expect = program("expect", "cat > '" + input.string() + "'\n")})
        .installPublicKey(server("alice", "music-server.local"), "pa$$ 'word\"", keyPath);

    const std::string calls = readFile(log);
    EXPECT_NE(calls.find("expect -f -\n"
                         "VELLORA_SYNC_HOST=music-server.local\n"
                         "VELLORA_SYNC_PASSWORD=pa$$ 'word\"\n"
                         "VELLORA_SYNC_PORT=22\n"
                         "VELLORA_SYNC_PUBLIC_KEY="
                  + keyPath + ".pub\nVELLORA_SYNC_USER=alice\n"),
        std::string::npos)
        << calls;
    EXPECT_EQ(readFile(input), RemoteLocationSetupService::pairingScript);
    EXPECT_EQ(modeOf(home / ".ssh"), 0700u) << "ssh-copy-id needs ~/.ssh for its temporary files";
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file() && entry.path() != log) {
            EXPECT_EQ(readFile(entry.path()).find("pa$$ 'word"), std::string::npos) << entry.path();
        }
    }
}

struct RefusalCase {
    const char* name;
    const char* password;
    std::optional<std::string> user;
    std::optional<std::string> host;
    SetupError expected;

    // GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
    // otherwise dump the bytes.
    friend void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }
};

class PairingRefusalTest : public RemoteLocationSetupServiceTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(PairingRefusalTest, NoPairingProgramRuns)
{
    const RefusalCase& row = GetParam();
    const auto keyPath = (folder.path() / "vellora_sync").string();
    const RemoteLocationSetupService service({.sshKeygen = loggingKeygen(), .expect = program("expect", "")});
    const auto error
        = setupErrorOf([&] { service.installPublicKey(server(row.user, row.host), row.password, keyPath); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, row.expected);
    // Only expect is ruled out; whether ssh-keygen ran before the refusal is not checked here.
    EXPECT_EQ(readFile(log).find("expect"), std::string::npos);
}

// Each row spoils one value of an otherwise usable request. Refused accounts arrive as
// commandFailed with the reason as text, while the empty password has a case of its own.
INSTANTIATE_TEST_SUITE_P(Cases, PairingRefusalTest,
    ::testing::Values(RefusalCase{"emptyPassword", "", "alice", "nas", SetupError(Case::passwordRequired)},
        RefusalCase{"noUser", "secret", std::nullopt, "nas",
            SetupError(Case::commandFailed, "Remote destination requires a hostname and a username.")},
        RefusalCase{"noHost", "secret", "alice", std::nullopt,
            SetupError(Case::commandFailed, "Remote destination requires a hostname and a username.")},
        RefusalCase{"userAsOption", "secret", "-oProxyCommand=touch x", "nas",
            SetupError(Case::commandFailed, "Remote username contains unsupported characters.")},
        RefusalCase{"hostAsOption", "secret", "alice", "-oProxyCommand=touch x",
            SetupError(
                Case::commandFailed, "Remote hostname is invalid. Use a DNS name, .local name, or IPv4 address.")}),
    testing::RowName());

TEST_F(RemoteLocationSetupServiceTest, EmptyPasswordRunsNothingAtAll)
{
    const RemoteLocationSetupService service({.sshKeygen = loggingKeygen(), .expect = program("expect", "")});
    const auto error = setupErrorOf(
        [&] { service.installPublicKey(server("alice", "nas"), "", (folder.path() / "vellora_sync").string()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
        "This remote location does not accept the Vellora Sync key yet. Enter the SSH password once to pair it.");
    // The password is checked before the key pair is made: there is no call, no key and not even a
    // home folder.
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(folder.path() / "vellora_sync"));
    EXPECT_FALSE(fs::exists(home));
}

TEST_F(RemoteLocationSetupServiceTest, AProgramThatCannotStartIsTheSystemsError)
{
    const RemoteLocationSetupService service({.sshKeygen = (folder.path() / "absent").string()});
    // A program that runs and fails gives a SetupError; one that can't be started gives
    // std::system_error, which a handler for SetupError alone may miss.
    EXPECT_THROW(service.ensureKeyPair((folder.path() / "k").string()), std::system_error);
    EXPECT_THROW(service.runCommand("/nonexistent", {}), std::system_error);
    // On success the output comes back with its final line feed, untrimmed, unlike the text of a
    // failure.
    EXPECT_EQ(service.runCommand("/bin/echo", {"a b"}), "a b\n");
}

} // namespace
} // namespace vellora

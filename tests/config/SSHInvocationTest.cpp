/*
 * Checks the rules for building ssh and rsync commands: which user names, hosts and key paths are
 * accepted, and how text is quoted for its reader. There are two kinds of quoting, one for rsync's
 * own splitting of its shell command and one for the shell on the server, and they are not
 * interchangeable. Most rules are tables of cases; the remote shell quoting is tried out on a real
 * shell. The last tests put the pieces together into whole commands, with and without a shared
 * connection.
 */
#include "config/SSHInvocation.h"

#include "platform/processes/ChildProcess.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

struct NameCase {
    const char* name;
    bool valid;

    friend void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }
};

class UsernameTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(UsernameTest, FollowsTheRules)
{
    EXPECT_EQ(SSHInvocation::isValidUsername(GetParam().name), GetParam().valid) << GetParam().name;
}

// Letters, digits, underscores and hyphens pass, but a hyphen may not come first, where it could
// be read as an option. Blanks are refused at the ends too, not trimmed, and so are bytes outside
// ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, UsernameTest,
    ::testing::Values(NameCase{"alice", true}, NameCase{"Alice_2-backup", true}, NameCase{"a", true},
        NameCase{"_svc", true}, NameCase{"", false}, NameCase{"-oProxyCommand=x", false}, NameCase{"-", false},
        NameCase{"al.ice", false}, NameCase{"al ice", false}, NameCase{" alice", false}, NameCase{"alice ", false},
        NameCase{"jos\xC3\xA9", false}, NameCase{"al@ice", false}, NameCase{"al;ice", false}, NameCase{"al'ice", false},
        NameCase{"al\nice", false}));

class HostnameTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(HostnameTest, FollowsTheRules)
{
    EXPECT_EQ(SSHInvocation::isValidHostname(GetParam().name), GetParam().valid) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostnameTest,
    ::testing::Values(NameCase{"music-server.local", true}, NameCase{"nas", true}, NameCase{"a.b.c.d.e", true},
        NameCase{"0.0.0.0", true}, NameCase{"192.168.1.255", true}, NameCase{"10.0.0.1", true}, NameCase{"1.2.3", true},
        NameCase{"256.1.1", true}, NameCase{"1.2.3.4.5", true}, NameCase{"1.2.3.x256", true},
        NameCase{"192.168.1.256", false}, NameCase{"999.1.1.1", false}, NameCase{"", false},
        NameCase{"-oProxyCommand=x", false}, NameCase{"a..b", false}, NameCase{"nas.", false}, NameCase{".nas", false},
        NameCase{"-nas.local", false}, NameCase{"nas-.local", false}, NameCase{"nas.-local", false},
        NameCase{"my_nas.local", false}, NameCase{"nas local", false}, NameCase{"n\xC3\xA4s.local", false},
        NameCase{"nas:22", false}, NameCase{"user@nas", false}));

TEST(SSHInvocationTest, ValidateReportsTheUserNameFirst)
{
    using Case = SSHInvocation::ValidationError::Case;
    // Turns the exception into a value, with nullopt for an accepted pair, so the order of the
    // checks can be compared directly.
    const auto failure = [](const char* user, const char* host) -> std::optional<Case> {
        try {
            SSHInvocation::validate(user, host);
            return std::nullopt;
        } catch (const SSHInvocation::ValidationError& error) {
            return error.errorCase();
        }
    };
    // Both names are bad here, so the result shows which check comes first.
    EXPECT_EQ(failure("al ice", "bad_host"), Case::invalidUsername);
    EXPECT_EQ(failure("alice", "bad_host"), Case::invalidHostname);
    EXPECT_EQ(failure("alice", "nas"), std::nullopt);
}

TEST(SSHInvocationTest, RemoteTargetJoinsWithoutQuoting)
{
    // The blank in the path stays as it is: the target is passed on as one argument, not as shell
    // text.
    EXPECT_EQ(SSHInvocation::remoteTarget("alice", "nas.local", "/srv/My Music/"), "alice@nas.local:/srv/My Music/");
    EXPECT_THROW(SSHInvocation::remoteTarget("alice", "-oProxyCommand=x", "/srv/"), SSHInvocation::ValidationError);
}

struct QuoteCase {
    const char* text;
    const char* quoted;

    friend void PrintTo(const QuoteCase& row, std::ostream* out) { *out << row.text; }
};

class QuoteForRsyncTest : public ::testing::TestWithParam<QuoteCase> { };

TEST_P(QuoteForRsyncTest, DoublesSingleQuotesInsideSingleQuotes)
{
    EXPECT_EQ(SSHInvocation::quoteForRsync(GetParam().text), GetParam().quoted);
}

// In rsync's quoting, a doubled quote inside single quotes stands for one quote. A text of two
// quotes therefore becomes six: each is doubled, which makes four, and one is added at either end.
INSTANTIATE_TEST_SUITE_P(Cases, QuoteForRsyncTest,
    ::testing::Values(QuoteCase{"", "''"}, QuoteCase{"/k", "'/k'"}, QuoteCase{"/My Keys/k", "'/My Keys/k'"},
        QuoteCase{"/o'brien/k", "'/o''brien/k'"}, QuoteCase{"''", "''''''"}, QuoteCase{"/a\"b", "'/a\"b'"}));

class QuoteForRemoteShellTest : public ::testing::TestWithParam<const char*> { };

// The server's shell reads the quoted text back as exactly the text: nothing in it runs.
TEST_P(QuoteForRemoteShellTest, ReachesTheShellAsItIs)
{
    const std::string text = GetParam();
    // With the '%s' format, printf writes its argument as plain data and adds no line feed, so the
    // output can be compared exactly.
    ChildProcess shell
        = ChildProcess::start("/bin/sh", {"-c", "printf '%s' " + SSHInvocation::quoteForRemoteShell(text)});
    EXPECT_EQ(shell.readOutputToEnd(), text);
    EXPECT_EQ(shell.reap(), 0);
}

// The rows hold what a shell would otherwise act on: a quote that closes the text early, command
// substitution, variables, backslashes and a line break.
INSTANTIATE_TEST_SUITE_P(Cases, QuoteForRemoteShellTest,
    ::testing::Values("/srv/music/", "/My Music/", "/o'brien/", "/a'';touch /tmp/x;'/", "/$(id)/`id`/$HOME/",
        "/a\"b\\c/", "/line\nbreak/", "-n", "''"));

constexpr const char* kOptions = " -o BatchMode=yes -o ConnectTimeout=5 -o ConnectionAttempts=1 -o ControlMaster=no"
                                 " -o ControlPersist=no -o ControlPath=none";

TEST(SSHInvocationTest, ShellCommandQuotesTheKeyAndNamesThePort)
{
    EXPECT_EQ(SSHInvocation::rsyncShellCommand("/home/a/.ssh/vellora_sync", 2222),
        std::string("/usr/bin/ssh -i '/home/a/.ssh/vellora_sync' -p 2222") + kOptions);
    EXPECT_EQ(SSHInvocation::rsyncShellCommand("/Users/o'neil/My Keys/k", 22),
        std::string("/usr/bin/ssh -i '/Users/o''neil/My Keys/k' -p 22") + kOptions);
}

// Through a shared connection only the socket's path differs; ssh's "%" sequences and rsync's
// splitting at blanks leave it as it is.
TEST(SSHInvocationTest, RunsThroughASharedConnectionNameItsSocket)
{
    const std::string socket = "/tmp/my o'dd %h folder/master";
    // The path is changed twice: "%" becomes "%%" so that ssh does not expand %h, then the quote
    // is doubled for rsync. The quotes enclose the whole option, since the path contains blanks.
    EXPECT_EQ(SSHInvocation::rsyncShellCommand("/k", 22, socket),
        "/usr/bin/ssh -i '/k' -p 22 -o BatchMode=yes -o ConnectTimeout=5 -o ConnectionAttempts=1 -o ControlMaster=no"
        " -o ControlPersist=no -o 'ControlPath=/tmp/my o''dd %%h folder/master'");
    const auto client = SSHInvocation::connectionOptions(socket);
    const auto master = SSHInvocation::connectionOptions(socket, true);
    // These options are separate arguments, not one line for rsync to split, so only the "%" is
    // doubled and the quote stays single.
    EXPECT_EQ(client.back(), "ControlPath=/tmp/my o'dd %%h folder/master");
    // The list alternates "-o" with a setting, so the settings have odd indexes: ControlMaster is
    // at 7 and ControlPersist at 9.
    EXPECT_EQ(client[7], "ControlMaster=no") << "a run never becomes a master itself";
    EXPECT_EQ(master[7], "ControlMaster=yes");
    EXPECT_EQ(master[9], "ControlPersist=30") << "a master left behind ends soon after its last run";
    EXPECT_EQ(client[9], "ControlPersist=no");
    // Without a socket the options are exactly the common ones, which turn connection sharing off.
    EXPECT_EQ(SSHInvocation::connectionOptions(),
        std::vector<std::string>(SSHInvocation::commonOptions.begin(), SSHInvocation::commonOptions.end()));
}

class InvalidKeyPathTest : public ::testing::TestWithParam<const char*> { };

TEST_P(InvalidKeyPathTest, IsRefused)
{
    try {
        SSHInvocation::rsyncShellCommand(GetParam(), 22);
        // Reached only if no exception was thrown, so an accepted path fails the test and is
        // named.
        FAIL() << "accepted " << GetParam();
    } catch (const SSHInvocation::ValidationError& error) {
        EXPECT_EQ(error.errorCase(), SSHInvocation::ValidationError::Case::invalidKeyPath);
    }
}

// Apart from the empty path, each row contains a control character, including DEL (0x7F), which
// lies above the printable ASCII range.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidKeyPathTest, ::testing::Values("", "/k\n", "/k\ry", "/k\tx", "/k\x7F", "/k\x01"));

} // namespace
} // namespace vellora

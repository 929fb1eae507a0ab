/*
 * Starts real programs through ChildProcess and pins down what a caller may rely on: one pipe for
 * both output streams, arguments that no shell touches, and a reap() that gives the program's own
 * exit code, or 128 plus the signal number. A case starts a child, drains its output or waits
 * where the outcome needs it, and then reaps it or leaves that to the destructor. The programs are
 * called by absolute path, so the cases need a Unix system that has them.
 */
#include "platform/processes/ChildProcess.h"

#include "TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace vellora {
namespace {

// Signal 0 delivers nothing and only asks whether the identifier can be signalled. A child that
// has exited but was not reaped still holds its identifier, so the answer is true for it too.
bool isRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

TEST(ChildProcessTest, OutputAndErrorShareOnePipe)
{
    auto child = ChildProcess::start("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(child.readOutputToEnd(), "out\nerr\n");
    child.waitForExit();
    EXPECT_EQ(child.reap(), 3);
}

TEST(ChildProcessTest, ArgumentsArriveAsTheyAreWithoutAShell)
{
    // A shell would change each of these: it would expand $HOME, start a second command at the
    // semicolon and drop the quotes. echo merely joins its arguments with single blanks.
    auto child = ChildProcess::start("/bin/echo", {"$HOME", "a b", "; rm -rf /", "'quoted'"});
    EXPECT_EQ(child.readOutputToEnd(), "$HOME a b ; rm -rf / 'quoted'\n");
    EXPECT_EQ(child.reap(), 0);
}

TEST(ChildProcessTest, EnvironmentAdditionsReplaceInheritedValues)
{
    ::setenv("VELLORA_INHERITED", "kept", 1);
    ::setenv("VELLORA_REPLACED", "old", 1);
    auto child = ChildProcess::start("/bin/sh", {"-c", "echo $VELLORA_INHERITED $VELLORA_REPLACED $VELLORA_ADDED"},
        {.environment = {{"VELLORA_REPLACED", "new"}, {"VELLORA_ADDED", "added"}}});
    EXPECT_EQ(child.readOutputToEnd(), "kept new added\n");
    EXPECT_EQ(child.reap(), 0);
}

TEST(ChildProcessTest, StandardInputIsWrittenAndClosed)
{
    // cat ends at the end of its input, so reading its output would never finish if our side of
    // the pipe stayed open. The text has no final newline, so an added one would show.
    auto child = ChildProcess::start("/bin/cat", {}, {.standardInput = std::string("line one\nline two")});
    EXPECT_EQ(child.readOutputToEnd(), "line one\nline two");
    EXPECT_EQ(child.reap(), 0);
}

TEST(ChildProcessTest, AChildThatReadsNoInputCannotEndUs)
{
    // More than a pipe holds, to a child that has exited: the write fails and we go on.
    auto child
        = ChildProcess::start("/bin/sh", {"-c", "exec 0<&-; exit 0"}, {.standardInput = std::string(1024 * 1024, 'x')});
    // Getting here is half the check: by default the SIGPIPE of a write without a reader would
    // have ended this test process.
    EXPECT_EQ(child.reap(), 0);
}

TEST(ChildProcessTest, ASignalEndingTheChildIsReportedAbove128)
{
    auto child = ChildProcess::start("/bin/sh", {"-c", "kill -TERM $$"});
    child.waitForExit();
    EXPECT_EQ(child.reap(), 128 + SIGTERM);
}

TEST(ChildProcessTest, SignalsWeBlockOrIgnoreStillReachTheChild)
{
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigset_t previousMask;
    // Blocked and ignored signals are inherited through fork and exec. If the start did not undo
    // them, the children would sleep their full 30 seconds and exit with 0.
    pthread_sigmask(SIG_BLOCK, &terminate, &previousMask);
    const auto previousInterrupt = std::signal(SIGINT, SIG_IGN);
    // One child for each signal, since the first one that works ends its child.
    auto blocked = ChildProcess::start("/bin/sleep", {"30"});
    auto ignored = ChildProcess::start("/bin/sleep", {"30"});
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    std::signal(SIGINT, previousInterrupt);

    ::kill(blocked.pid(), SIGTERM);
    ::kill(ignored.pid(), SIGINT);
    EXPECT_EQ(blocked.reap(), 128 + SIGTERM);
    EXPECT_EQ(ignored.reap(), 128 + SIGINT);
}

TEST(ChildProcessTest, WaitingLeavesTheChildUnreapedUntilReaped)
{
    auto child = ChildProcess::start("/bin/true", {});
    child.waitForExit();
    EXPECT_TRUE(isRunning(child.pid())) << "the identifier must stay taken until reaped";
    EXPECT_EQ(child.reap(), 0);
}

TEST(ChildProcessTest, DestroyingARunningChildEndsAndReapsIt)
{
    pid_t pid = -1;
    {
        auto child = ChildProcess::start("/bin/sleep", {"30"});
        pid = child.pid();
    }
    // For a running child this would return 0, for an unreaped one its identifier. Only -1 with
    // ECHILD shows that the destructor both ended and collected it.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcessTest, AMissingProgramIsAnErrorNamingIt)
{
    try {
        ChildProcess::start("/nonexistent/program", {});
        FAIL();
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/program"), std::string::npos) << error.what();
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

} // namespace
} // namespace vellora

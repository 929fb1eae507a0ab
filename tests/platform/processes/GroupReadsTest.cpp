#include "platform/processes/GroupReads.h"

#include "TemporaryFolder.h"
#include "platform/processes/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace vellora {
namespace {

// What a child and what it started read is counted while they run, whichever of them reads.
TEST(GroupReadsTest, CountsWhatTheGroupHasReadSoFar)
{
    testing::TemporaryFolder folder;
    std::string lines;
    for (int line = 0; line < 2000; ++line)
        lines += std::string(99, 'x') + '\n';
    testing::writeFile(folder.path() / "lines.txt", lines);
    // The reading is done by a process the child started, which stays until it is stopped.
    auto child = ChildProcess::start("/bin/sh",
        {"-c", "sh -c 'while read -r line; do :; done < \"$1\"; exec sleep 30' sh \"$1\" & wait", "sh",
            (folder.path() / "lines.txt").string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytesReadByGroup(child.pid()) < 200'000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(bytesReadByGroup(child.pid()), 200'000);
    ChildProcess::signalGroup(child.pid(), SIGKILL);
    child.reap();
    EXPECT_EQ(bytesReadByGroup(child.pid()), 0) << "a group that is gone has read nothing";
}

} // namespace
} // namespace vellora

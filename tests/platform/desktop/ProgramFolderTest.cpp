/*
 * Checks that a helper program is found by name only if it is an executable file in the given
 * folder, and that the running program's own folder can be found.
 */
#include "platform/desktop/ProgramFolder.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(ProgramFolderTest, FindsOnlyExecutableFilesNextToTheExecutable)
{
    TemporaryFolder folder;
    writeFile(folder.path() / "tool", "#!/bin/sh\n");
    fs::permissions(folder.path() / "tool", fs::perms::owner_all);
    writeFile(folder.path() / "plain", "text");
    // Readable and writable but not executable, which alone sets this regular file apart from
    // "tool".
    fs::permissions(folder.path() / "plain", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(folder.path() / "folder");
    fs::create_symlink(folder.path() / "tool", folder.path() / "link");
    fs::create_symlink(folder.path() / "missing", folder.path() / "dangling");

    const ProgramFolder program(folder.path());
    EXPECT_EQ(program.auxiliaryExecutable("tool"), folder.path() / "tool");
    // The link is followed to judge it but reported under its own path, not its target's.
    EXPECT_EQ(program.auxiliaryExecutable("link"), folder.path() / "link");
    EXPECT_FALSE(program.auxiliaryExecutable("plain"));
    EXPECT_FALSE(program.auxiliaryExecutable("folder"));
    EXPECT_FALSE(program.auxiliaryExecutable("dangling"));
    EXPECT_FALSE(program.auxiliaryExecutable("absent"));
}

TEST(ProgramFolderTest, IsTheRunningExecutablesFolder)
{
    const auto program = ProgramFolder::ofThisProgram();
    // Holds only while the test binary is named platform_tests.
    EXPECT_TRUE(fs::exists(program.executableDirectory() / "platform_tests"));
}

} // namespace
} // namespace vellora

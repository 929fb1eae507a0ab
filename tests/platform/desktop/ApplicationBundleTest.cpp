/*
 * Tests how ApplicationBundle looks up helper programs in a folder, and which folder it takes for
 * the running program. The first test fills a temporary folder with one entry of each kind and
 * asks for them by name.
 */
#include "platform/desktop/ApplicationBundle.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(ApplicationBundleTest, FindsOnlyExecutableFilesNextToTheExecutable)
{
    TemporaryFolder folder;
    writeFile(folder.path() / "tool", "#!/bin/sh\n");
    // The execute permission is what sets "tool" apart from "plain".
    fs::permissions(folder.path() / "tool", fs::perms::owner_all);
    writeFile(folder.path() / "plain", "text");
    fs::permissions(folder.path() / "plain", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(folder.path() / "folder");
    fs::create_symlink(folder.path() / "tool", folder.path() / "link");
    // The target is never made, so the link itself exists but leads nowhere.
    fs::create_symlink(folder.path() / "missing", folder.path() / "dangling");

    const ApplicationBundle bundle(folder.path());
    EXPECT_EQ(bundle.auxiliaryExecutable("tool"), folder.path() / "tool");
    // A link is judged by its target but returned under its own path.
    EXPECT_EQ(bundle.auxiliaryExecutable("link"), folder.path() / "link");
    EXPECT_FALSE(bundle.auxiliaryExecutable("plain"));
    EXPECT_FALSE(bundle.auxiliaryExecutable("folder"));
    EXPECT_FALSE(bundle.auxiliaryExecutable("dangling"));
    EXPECT_FALSE(bundle.auxiliaryExecutable("absent"));
}

TEST(ApplicationBundleTest, MainBundleIsTheRunningExecutablesFolder)
{
    const auto bundle = ApplicationBundle::main();
    // Relies on the test executable being called platform_tests; a new name has to be entered here
    // too.
    EXPECT_TRUE(fs::exists(bundle.executableDirectory() / "platform_tests"));
}

} // namespace
} // namespace vellora

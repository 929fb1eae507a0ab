#pragma once

#include "TemporaryFolder.h"
#include "TestServer.h"
#include "config/SyncConfiguration.h"

#include <gtest/gtest.h>

namespace vellora::testing {

/// The server of with-ssh-server, and a key path with a blank and a single quote in it, which
/// every command line must carry intact.
struct RemoteFixture : ::testing::Test {
    TestServer server = TestServer::fromEnvironment();
    TemporaryFolder folder;
    std::string keyPath = (folder.path() / "my keys" / "o'vellora key").string();

    void SetUp() override
    {
        if (server.port == 0)
            GTEST_SKIP() << "run through with-ssh-server";
    }

    DestinationProfile destination(const std::string& path, int port = 0) const
    {
        return DestinationProfile{.id = Uuid::generate(),
            .name = "Test server",
            .kind = DestinationKind::remote,
            .user = server.user,
            .host = "127.0.0.1",
            .port = port == 0 ? server.port : port,
            .path = path};
    }

    SyncConfiguration configuration(const std::string& sourcePath, const DestinationProfile& profile) const
    {
        return SyncConfiguration{.sourcePath = sourcePath, .destination = profile, .sshKeyPath = keyPath};
    }
};

} // namespace vellora::testing

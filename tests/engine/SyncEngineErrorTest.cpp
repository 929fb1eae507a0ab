#include "engine/SyncEngineError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using E = SyncEngineError;

TEST(SyncEngineErrorTest, EveryCaseHasItsMessage)
{
    const std::vector<std::pair<E::Reason, std::string>> cases{
        {E::InvalidRsyncVersion{"remote"}, "The remote rsync version could not be determined."},
        {E::RsyncTooOld{"local", {3, 2, 5}, {3, 2, 6}},
            "The local rsync version is 3.2.5. Version 3.2.6 or newer is required."},
        {E::RsyncMissingIconv{"local"}, "The local rsync does not include the required iconv support."},
        {E::RemoteRsyncUnavailable{""}, "The remote rsync installation could not be verified."},
        {E::RemoteRsyncUnavailable{"ssh: connect to host nas port 22: Connection refused"},
            "The remote rsync installation could not be verified. ssh: connect to host nas port 22: Connection "
            "refused"},
        {E::InvalidRemoteConfiguration{"Hostname is invalid."},
            "The remote destination configuration is invalid. Hostname is invalid."},
        {E::RsyncFailed{1, ""}, "rsync failed with exit code 1."},
        {E::RsyncFailed{23, "rsync error: some files could not be transferred"},
            "rsync failed with exit code 23. rsync error: some files could not be transferred"},
        {E::RsyncFailed{-1, ""}, "rsync failed with exit code -1."},
        {E::RsyncNotFound{}, "The required rsync executable was not found."},
        {E::Cancelled{}, "Synchronization stopped."},
    };
    for (const auto& [reason, message] : cases) {
        const E error(reason);
        EXPECT_EQ(error.message(), message);
        EXPECT_STREQ(error.what(), message.c_str());
    }
}

TEST(SyncEngineErrorTest, StopIsToldApartByItsCaseNotItsMessage)
{
    EXPECT_TRUE(E(E::Cancelled{}).is<E::Cancelled>());
    EXPECT_FALSE(E(E::RsyncFailed{20, "Synchronization stopped."}).is<E::Cancelled>());
    EXPECT_EQ(E(E::RsyncFailed{23, "x"}), E(E::RsyncFailed{23, "x"}));
    EXPECT_NE(E(E::RsyncFailed{23, "x"}), E(E::RsyncFailed{24, "x"}));
}

} // namespace
} // namespace vellora

/*
 * Checks how a destination profile turns into the text shown for it and into the target handed to
 * rsync. The two agree for a usable profile but part ways for a bad one: the description becomes
 * empty, while asking for the target throws the validator's error.
 */
#include "config/DestinationProfile.h"

#include "Profiles.h"
#include "config/SyncConfigurationValidator.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

DestinationProfile remote(std::optional<std::string> user, std::optional<std::string> host)
{
    return testing::remoteProfile(std::move(user), std::move(host));
}

TEST(DestinationProfileTest, LocalProfileDescribesAndTargetsItsPath)
{
    DestinationProfile local{
        .id = Uuid::generate(), .name = "Disk", .kind = DestinationKind::local, .path = "/media/a/Disk/"};
    // The kind alone decides the form: leftover account fields must not turn a local path into
    // user@host:path.
    local.user = "ignored";
    local.host = "ignored";
    EXPECT_EQ(local.locationDescription(), "/media/a/Disk/");
    EXPECT_EQ(local.rsyncTarget(), "/media/a/Disk/");
}

TEST(DestinationProfileTest, RemoteProfileDescribesAndTargetsUserHostAndPath)
{
    const auto profile = remote("alice", "nas.local");
    EXPECT_EQ(profile.locationDescription(), "alice@nas.local:/srv/music/");
    EXPECT_EQ(profile.rsyncTarget(), "alice@nas.local:/srv/music/");
}

TEST(DestinationProfileTest, InvalidOrIncompleteRemoteProfileHasNoDescription)
{
    // A space is refused in the user, and a leading dash in the host, which ssh could take for an
    // option.
    EXPECT_EQ(remote("al ice", "nas.local").locationDescription(), "");
    EXPECT_EQ(remote("alice", "-oProxyCommand=x").locationDescription(), "");
    EXPECT_EQ(remote(std::nullopt, "nas.local").locationDescription(), "");

    // A remote profile is never taken for a local folder: without a usable account it has no
    // target at all.
    using ValidationError = SyncConfigurationValidator::ValidationError;
    for (const auto& [profile, refusal] :
        {std::pair{remote("al ice", "nas.local"), ValidationError::Case::invalidRemoteUsername},
            std::pair{remote("alice", "-oProxyCommand=x"), ValidationError::Case::invalidRemoteHostname},
            std::pair{remote(std::nullopt, "nas.local"), ValidationError::Case::missingRemoteAccount},
            std::pair{remote("alice", std::nullopt), ValidationError::Case::missingRemoteAccount}}) {
        // A call that returns reaches ADD_FAILURE; an exception of another type leaves the loop
        // and fails the test.
        try {
            (void)profile.rsyncTarget();
            ADD_FAILURE() << "a target for " << profile.user.value_or("no user");
        } catch (const ValidationError& error) {
            EXPECT_EQ(error.errorCase(), refusal);
        }
    }
}

TEST(DestinationProfileTest, EffectivePortDefaultsTo22)
{
    auto profile = remote("alice", "nas");
    // The port is unset here, so this is the fallback; a port that is set wins over it.
    EXPECT_EQ(profile.effectivePort(), 22);
    profile.port = 2222;
    EXPECT_EQ(profile.effectivePort(), 2222);
}

} // namespace
} // namespace vellora

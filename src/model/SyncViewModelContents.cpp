// The contents verification, and how much of the destination each synchronization verifies by
// content.
#include "SyncViewModelRuns.h"
#include "sync/DestinationSettings.h"

namespace vellora {

namespace {
constexpr const char* kKeepAwakeReason = "Vellora Sync is verifying the copies of the music library.";
} // namespace

// The run does its work off the model and only its result comes back: awaitRun makes it the active
// run, so a stop request reaches it.
void SyncViewModel::startContentsVerification()
{
    // It may copy over damaged copies: the destination and the source are the run's alone.
    if (!beginFlow(
            "Verification", RunLocks::Claim::destinationAndSource, m_isVerifyingContents, Field::isVerifyingContents))
        return;
    // beginFlow has agreed to the start by now, so a refused run never keeps the computer awake.
    // An activity already held is kept, and a front end without this service leaves the function
    // empty.
    if (!m_sleepActivity && m_services.beginKeepAwake)
        m_sleepActivity = m_services.beginKeepAwake(kKeepAwakeReason);
    runContentsVerification(
        std::make_shared<VerifyRun>(configuration(), runServices(), beginRun("Checking rsync requirements\u2026")));
}

QCoro::Task<> SyncViewModel::runContentsVerification(std::shared_ptr<VerifyRun> run)
{
    auto running = awaitRun(std::move(run));
    auto result = co_await std::move(running);
    // An empty result means awaitRun met OwnerGone: the model is destroyed, and touching a member
    // below would be use after free.
    if (!result)
        co_return;
    m_damagedSourcesKept = std::move(result->damagedSourcesKept);
    takeOutcome(result->outcome);
    m_sleepActivity.reset();
    finishRun(m_isVerifyingContents, Field::isVerifyingContents);
}

std::int64_t SyncViewModel::scrubRuns() const
{
    return scrubRunsOf(configuration().destination);
}

std::string SyncViewModel::scrubPolicy() const
{
    return scrubPolicyOf(configuration().destination);
}

bool SyncViewModel::setScrubRuns(std::int64_t runs)
{
    // Zero is accepted, a negative count is not. The change goes through changeDestination, so it
    // also drops the current check result.
    if (isBusy() || runs < 0)
        return false;
    return changeDestination([runs](SettingsSession& settings) {
        return settings.changeDestinationSetting([runs](DestinationProfile& profile) { profile.scrubRuns = runs; });
    });
}

} // namespace vellora

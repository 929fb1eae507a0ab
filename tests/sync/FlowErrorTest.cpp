/*
 * Checks that FlowError::from tells a stop from a failure by the exception's type, even when the
 * failure's message speaks of stopping.
 */
#include "sync/FlowError.h"

#include "engine/SyncEngineError.h"
#include "platform/Cancelled.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

FlowError flowErrorOf(const auto& error)
{
    try {
        // Thrown and caught, as std::current_exception() holds something only while an exception
        // is being handled.
        throw error;
    } catch (...) {
        return FlowError::from(std::current_exception());
    }
}

TEST(FlowErrorTest, AStopIsToldApartByItsTypeNotItsMessage)
{
    EXPECT_TRUE(flowErrorOf(Cancelled()).isCancellation);
    const FlowError failure
        = flowErrorOf(SyncEngineError(SyncEngineError::RsyncFailed{20, "Synchronization stopped."}));
    EXPECT_FALSE(failure.isCancellation);
    EXPECT_EQ(failure.message, "rsync failed with exit code 20. Synchronization stopped.");
}

} // namespace
} // namespace vellora

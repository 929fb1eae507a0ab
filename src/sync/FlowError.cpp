/*
 * Rethrows a captured exception to sort it by type, so `error` must not be null; an exception of
 * an unknown type gets a fixed message.
 */
#include "FlowError.h"

#include "platform/Cancelled.h"

namespace vellora {

FlowError FlowError::from(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled& cancelled) {
        return {true, cancelled.what()};
    } catch (const std::exception& failure) {
        return {false, failure.what()};
    } catch (...) {
        return {false, "An unexpected error occurred."};
    }
}

} // namespace vellora

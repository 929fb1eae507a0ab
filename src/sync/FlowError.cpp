#include "FlowError.h"

#include "engine/SyncEngineError.h"
#include "library/IndexCancelled.h"

namespace vellora {

FlowError FlowError::from(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SyncEngineError& engineError) {
        return {engineError.is<SyncEngineError::Cancelled>(), engineError.message()};
    } catch (const IndexCancelled& cancelled) {
        return {true, cancelled.what()};
    } catch (const std::exception& failure) {
        return {false, failure.what()};
    } catch (...) {
        return {false, "An unexpected error occurred."};
    }
}

} // namespace vellora

#pragma once

#include <exception>

namespace vellora {

/// An index run or a file read ended because a stop was requested; never shown as a failure.
class IndexCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Indexing stopped."; }
};

} // namespace vellora

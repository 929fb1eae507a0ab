#pragma once

#include <stdexcept>
#include <string>

namespace vellora {

/// A failure the library index reports on its own; its description is its message.
class MusicLibraryIndexError : public std::runtime_error {
public:
    explicit MusicLibraryIndexError(const std::string& message)
        : std::runtime_error(message)
    {
    }

    std::string message() const { return what(); }
};

} // namespace vellora

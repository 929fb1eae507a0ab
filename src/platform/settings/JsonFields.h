#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vellora::JsonFields {

// Strict reading of the stored JSON forms: a value of the wrong shape throws FormError, which
// a decoder catches at its edge to reject the text as a whole.

using Json = nlohmann::ordered_json;

struct FormError { };

/// The value under `key`; a missing key or null throws.
inline const Json& required(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw FormError{};
    return *found;
}

/// The value under `key`, or null when it is missing or null.
inline const Json* optional(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

inline std::string string(const Json& value)
{
    if (!value.is_string())
        throw FormError{};
    return value.get<std::string>();
}

inline std::int64_t integer(const Json& value)
{
    if (!value.is_number_integer()
        || (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
        throw FormError{};
    return value.get<std::int64_t>();
}

inline std::string requiredString(const Json& object, const char* key)
{
    return string(required(object, key));
}

template <typename Read>
auto optionalValue(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object))>
{
    const Json* value = optional(object, key);
    return value ? std::optional(read(*value)) : std::nullopt;
}

inline std::optional<std::string> optionalString(const Json& object, const char* key)
{
    return optionalValue(object, key, string);
}

inline std::optional<std::int64_t> optionalInteger(const Json& object, const char* key)
{
    return optionalValue(object, key, integer);
}

/// Puts the value under `key` only when it is present.
template <typename Value> void putOptional(Json& object, const char* key, const std::optional<Value>& value)
{
    if (value)
        object[key] = *value;
}

/// Parses `text` and decodes it with `decode`; none when either fails.
template <typename Decode>
auto decodeWith(const std::string& text, Decode decode) -> std::optional<decltype(decode(Json()))>
{
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return std::nullopt;
    try {
        return decode(json);
    } catch (const FormError&) {
        return std::nullopt;
    }
}

} // namespace vellora::JsonFields

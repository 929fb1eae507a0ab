#include "ConfigurationJson.h"

#include <nlohmann/json.hpp>

namespace vellora::ConfigurationJson {

namespace {

using Json = nlohmann::ordered_json;

/// A JSON value of the wrong shape; caught at the decoders' edge.
struct FormError { };

const char* kindName(DestinationKind kind)
{
    return kind == DestinationKind::remote ? "remote" : "local";
}

Json profileJson(const DestinationProfile& profile)
{
    Json json;
    json["id"] = profile.id.toString();
    json["name"] = profile.name;
    json["kind"] = kindName(profile.kind);
    if (profile.user)
        json["user"] = *profile.user;
    if (profile.host)
        json["host"] = *profile.host;
    if (profile.port)
        json["port"] = *profile.port;
    json["path"] = profile.path;
    return json;
}

const Json& member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw FormError{};
    return *found;
}

std::string requiredString(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_string())
        throw FormError{};
    return value.get<std::string>();
}

/// A missing key or null reads as absent.
const Json* optionalMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> optionalString(const Json& object, const char* key)
{
    const Json* value = optionalMember(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw FormError{};
    return value->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json& object, const char* key)
{
    const Json* value = optionalMember(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        throw FormError{};
    if (!value->is_number_integer())
        throw FormError{};
    return value->get<std::int64_t>();
}

DestinationKind kindFrom(const std::string& name)
{
    if (name == "remote")
        return DestinationKind::remote;
    if (name == "local")
        return DestinationKind::local;
    throw FormError{};
}

DestinationProfile profileFrom(const Json& json)
{
    if (!json.is_object())
        throw FormError{};
    const auto id = Uuid::fromString(requiredString(json, "id"));
    if (!id)
        throw FormError{};
    return DestinationProfile{
        .id = *id,
        .name = requiredString(json, "name"),
        .kind = kindFrom(requiredString(json, "kind")),
        .user = optionalString(json, "user"),
        .host = optionalString(json, "host"),
        .port = optionalInteger(json, "port"),
        .path = requiredString(json, "path"),
    };
}

std::optional<std::string> compact(const Json& json)
{
    try {
        return json.dump();
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

template <typename Decode>
auto decodeWith(const std::string& blob, Decode decode) -> std::optional<decltype(decode(Json()))>
{
    const Json json = Json::parse(blob, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return std::nullopt;
    try {
        return decode(json);
    } catch (const FormError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> encode(const SyncConfiguration& configuration)
{
    Json json;
    json["sourcePath"] = configuration.sourcePath;
    json["destination"] = profileJson(configuration.destination);
    json["sshKeyPath"] = configuration.sshKeyPath;
    return compact(json);
}

std::optional<std::string> encode(const std::vector<DestinationProfile>& profiles)
{
    Json json = Json::array();
    for (const auto& profile : profiles)
        json.push_back(profileJson(profile));
    return compact(json);
}

std::optional<SyncConfiguration> decodeConfiguration(const std::string& blob)
{
    return decodeWith(blob, [](const Json& json) {
        if (!json.is_object())
            throw FormError{};
        return SyncConfiguration{
            .sourcePath = requiredString(json, "sourcePath"),
            .destination = profileFrom(member(json, "destination")),
            .sshKeyPath = requiredString(json, "sshKeyPath"),
        };
    });
}

std::optional<std::vector<DestinationProfile>> decodeProfiles(const std::string& blob)
{
    return decodeWith(blob, [](const Json& json) {
        if (!json.is_array())
            throw FormError{};
        std::vector<DestinationProfile> profiles;
        profiles.reserve(json.size());
        for (const Json& element : json)
            profiles.push_back(profileFrom(element));
        return profiles;
    });
}

bool carriesLegacyRsyncPath(const std::string& blob)
{
    const Json json = Json::parse(blob, nullptr, /*allow_exceptions=*/false);
    return json.is_object() && json.contains("rsyncPath");
}

} // namespace vellora::ConfigurationJson

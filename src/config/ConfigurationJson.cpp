/*
 * Turns the configuration and the list of destination profiles into JSON text and back. Both
 * directions go through a shared pair, profileJson() and profileFrom(), so a destination has the
 * same form inside a configuration as in the list. Key names and kind words are repeated on the
 * two sides and have to change together. A malformed required field throws FormError and rejects
 * the whole text, whereas a malformed volume record is dropped on its own.
 */
#include "ConfigurationJson.h"

#include "platform/settings/JsonFields.h"

namespace vellora::ConfigurationJson {

namespace {

using namespace JsonFields;

// These words are stored, and kindFrom() accepts no others, so changing one would make saved
// profiles unreadable.
const char* kindName(DestinationKind kind)
{
    return kind == DestinationKind::remote ? "remote" : "local";
}

void putVolume(Json& object, const char* key, const std::optional<VolumeIdentity>& volume)
{
    // Without a volume the key is left out altogether, which volumeFrom() reads back as none.
    if (!volume)
        return;
    Json json;
    json["mountPoint"] = volume->mountPoint;
    json["type"] = volume->fileSystemType;
    json["source"] = volume->source;
    putOptional(json, "uuid", volume->uuid);
    putOptional(json, "label", volume->label);
    object[key] = std::move(json);
}

/// A record of the wrong shape is dropped rather than failing the whole configuration: the
/// folder is then treated as one chosen before volumes were remembered.
std::optional<VolumeIdentity> volumeFrom(const Json& object, const char* key)
{
    const Json* json = optional(object, key);
    // A missing record is a normal case, not an error: remote destinations have no volume.
    if (!json)
        return std::nullopt;
    // The error is caught here, so it never reaches profileFrom() or decodeConfiguration(), which
    // would give up the source path and destination along with it.
    try {
        if (!json->is_object())
            throw FormError{};
        return VolumeIdentity{
            .mountPoint = requiredString(*json, "mountPoint"),
            .fileSystemType = requiredString(*json, "type"),
            .source = requiredString(*json, "source"),
            .uuid = optionalString(*json, "uuid"),
            .label = optionalString(*json, "label"),
        };
    } catch (const FormError&) {
        return std::nullopt;
    }
}

// Writes the fields that profileFrom() reads. A new field should be optional there, or profiles
// stored without it would no longer decode.
Json profileJson(const DestinationProfile& profile)
{
    Json json;
    json["id"] = profile.id.toString();
    json["name"] = profile.name;
    json["kind"] = kindName(profile.kind);
    putOptional(json, "user", profile.user);
    putOptional(json, "host", profile.host);
    putOptional(json, "port", profile.port);
    json["path"] = profile.path;
    putVolume(json, "volume", profile.volume);
    putOptional(json, "keptVersionDays", profile.keptVersionDays);
    putOptional(json, "scrubRuns", profile.scrubRuns);
    return json;
}

DestinationKind kindFrom(const std::string& name)
{
    if (name == "remote")
        return DestinationKind::remote;
    if (name == "local")
        return DestinationKind::local;
    // An unknown word is refused rather than taken as local, since a guess could turn a server's
    // path into a folder on this machine.
    throw FormError{};
}

DestinationProfile profileFrom(const Json& json)
{
    if (!json.is_object())
        throw FormError{};
    // The id is parsed before the profile is built: text that is present but is not a UUID fails
    // just as a missing id does.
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
        .volume = volumeFrom(json, "volume"),
        .keptVersionDays = optionalInteger(json, "keptVersionDays"),
        .scrubRuns = optionalInteger(json, "scrubRuns"),
    };
}

// Writes JSON without indentation. Strings are checked as they are written, not when they are
// assigned, so text that is not UTF-8 shows up here as an exception and becomes none.
std::optional<std::string> compact(const Json& json)
{
    try {
        return json.dump();
    } catch (const Json::exception&) {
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
    // The source folder's volume sits beside the path, while the destination's is inside its
    // profile.
    putVolume(json, "sourceVolume", configuration.sourceVolume);
    return compact(json);
}

std::optional<std::string> encode(const std::vector<DestinationProfile>& profiles)
{
    // Started as an array explicitly, so an empty list is written as [] and not as null, which
    // decodeProfiles() would refuse.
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
        // The three plain fields must be present, though their strings may be empty, as the path
        // of the placeholder destination is.
        return SyncConfiguration{
            .sourcePath = requiredString(json, "sourcePath"),
            .destination = profileFrom(required(json, "destination")),
            .sshKeyPath = requiredString(json, "sshKeyPath"),
            .sourceVolume = volumeFrom(json, "sourceVolume"),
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
        // The profiles keep their stored order. One malformed element throws and fails the whole
        // list, so a caller never gets a shortened one.
        for (const Json& element : json)
            profiles.push_back(profileFrom(element));
        return profiles;
    });
}

bool carriesLegacyRsyncPath(const std::string& blob)
{
    // With exceptions off, text that does not parse gives a discarded value. That is not an
    // object, so the answer is false and contains() is not reached.
    const Json json = Json::parse(blob, nullptr, /*allow_exceptions=*/false);
    return json.is_object() && json.contains("rsyncPath");
}

} // namespace vellora::ConfigurationJson

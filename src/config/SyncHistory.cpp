/*
 * Turns each destination's synchronization history into JSON text and back, and keeps that text in
 * the settings store under one key. Loading goes through decode, which checks every entry with
 * decodeEntry and every number with countAt; saving goes through encode and hands decode to
 * replaceBlob as the test of what is stored. A field name changed in encode must change in
 * decodeEntry too, or stored values are lost on the next load.
 */
#include "SyncHistory.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace vellora {

namespace {

using Json = nlohmann::json;

// None covers a missing key, a value that is not an integer and a negative one alike, so callers
// that must tell missing from malformed look for the key first.
std::optional<std::int64_t> countAt(const Json& object, const char* key)
{
    const auto found = object.find(key);
    // An unsigned value above the signed 64-bit maximum, such as 9223372036854775808, converts to
    // a negative number and is refused here; 5.0 is a float and is refused too.
    if (found == object.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0)
        return std::nullopt;
    return found->get<std::int64_t>();
}

/// One destination's entry, or none when it is not of the stored shape.
std::optional<DestinationHistory> decodeEntry(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    DestinationHistory history;
    if (const auto verified = entry.find("lastVerified"); verified != entry.end()) {
        if (!verified->is_object())
            return std::nullopt;
        const auto time = countAt(*verified, "time");
        const auto files = countAt(*verified, "files");
        const auto bytes = countAt(*verified, "bytes");
        if (!time || !files || !bytes)
            return std::nullopt;
        history.lastVerified = VerifiedSync{*time, *files, *bytes};
    }
    // A missing field leaves the member unset, but one that is present and malformed rejects the
    // whole entry.
    if (entry.contains("unverifiedSince")) {
        const auto since = countAt(entry, "unverifiedSince");
        if (!since)
            return std::nullopt;
        history.unverifiedSince = since;
    }
    if (const auto verified = entry.find("contentsVerified"); verified != entry.end()) {
        const auto time = verified->is_object() ? countAt(*verified, "time") : std::nullopt;
        const auto files = verified->is_object() ? countAt(*verified, "files") : std::nullopt;
        if (!time || !files)
            return std::nullopt;
        history.lastContentsVerification = ContentsVerification{*time, *files};
    }
    if (entry.contains("scrubbedSlices")) {
        const auto slices = countAt(entry, "scrubbedSlices");
        if (!slices)
            return std::nullopt;
        history.scrubbedSlices = slices;
    }
    if (entry.contains("referenceFiles")) {
        const auto files = countAt(entry, "referenceFiles");
        if (!files)
            return std::nullopt;
        history.referenceFileCount = files;
    }
    return history;
}

std::optional<SyncHistory> decode(const std::string& blob)
{
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so ends as none.
    const Json root = Json::parse(blob, nullptr, false);
    if (!root.is_object())
        return std::nullopt;
    SyncHistory history;
    // A bad entry or an empty key costs only itself; the other destinations keep their history.
    for (const auto& [key, entry] : root.items())
        if (const auto decoded = decodeEntry(entry); decoded && !key.empty())
            history[key] = *decoded;
    return history;
}

std::string encode(const SyncHistory& history)
{
    // Starts as an object because a default Json is null: an empty history is then written as
    // "{}", which decode accepts.
    Json root = Json::object();
    for (const auto& [key, entry] : history) {
        Json stored = Json::object();
        if (entry.lastVerified)
            stored["lastVerified"] = {{"time", entry.lastVerified->time}, {"files", entry.lastVerified->fileCount},
                {"bytes", entry.lastVerified->byteCount}};
        if (entry.unverifiedSince)
            stored["unverifiedSince"] = *entry.unverifiedSince;
        if (entry.referenceFileCount)
            stored["referenceFiles"] = *entry.referenceFileCount;
        if (entry.scrubbedSlices)
            stored["scrubbedSlices"] = *entry.scrubbedSlices;
        if (const auto& verified = entry.lastContentsVerification)
            stored["contentsVerified"] = {{"time", verified->time}, {"files", verified->fileCount}};
        root[key] = std::move(stored);
    }
    return root.dump(2);
}

} // namespace

std::string historyKey(const DestinationProfile& destination)
{
    return destination.kind == DestinationKind::remote ? destination.id.toString() : destination.path;
}

std::int64_t secondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

SyncHistoryStore::SyncHistoryStore(SettingsStore settings, std::string key)
    : m_settings(std::move(settings))
    , m_key(std::move(key))
{
}

SyncHistory SyncHistoryStore::load() const
{
    const auto blob = m_settings.data(m_key);
    if (!blob)
        return {};
    return decode(*blob).value_or(SyncHistory{});
}

SettingsSave SyncHistoryStore::save(const SyncHistory& history) const
{
    // The stored text counts as readable when its root is an object, even if decode leaves out
    // some of its entries.
    return replaceBlob(
        m_settings, m_key, encode(history), [](const std::string& stored) { return decode(stored).has_value(); });
}

} // namespace vellora

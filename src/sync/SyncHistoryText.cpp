/*
 * Words a destination's history for display. Ages are worked out from two times given in seconds,
 * so the caller decides what "now" is, and both history texts share timeAgo() for them.
 */
#include "SyncHistoryText.h"

#include "platform/text/ByteCount.h"

#include <array>
#include <ctime>

namespace vellora {

namespace {
std::string counted(std::int64_t count, const char* unit)
{
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s") + " ago";
}
} // namespace

std::string timeAgo(std::int64_t then, std::int64_t now)
{
    constexpr std::int64_t minute = 60;
    constexpr std::int64_t hour = 60 * minute;
    constexpr std::int64_t day = 24 * hour;
    // Negative when `then` lies ahead of `now`, which the first test below catches along with
    // anything under a minute.
    const std::int64_t elapsed = now - then;
    // A clock set back since counts as now rather than as the future.
    if (elapsed < minute)
        return "just now";
    // The divisions drop the remainder, so an age is rounded down: 119 seconds are "1 minute ago",
    // 7,199 seconds "1 hour ago".
    if (elapsed < hour)
        return counted(elapsed / minute, "minute");
    if (elapsed < day)
        return counted(elapsed / hour, "hour");
    // 59 days still read "59 days ago"; from exactly 60 days on the date is given, in the
    // computer's local time zone.
    if (elapsed < 60 * day)
        return counted(elapsed / day, "day");
    const std::time_t time = static_cast<std::time_t>(then);
    std::tm local{};
    localtime_r(&time, &local);
    // The date takes 10 characters and a closing null for a four-digit year, which fits into 16.
    std::array<char, 16> date{};
    std::strftime(date.data(), date.size(), "%Y-%m-%d", &local);
    return std::string("on ") + date.data();
}

std::optional<std::string> syncHistoryText(
    const DestinationHistory& history, std::int64_t now, const CountFormatter& formatCount)
{
    std::optional<std::string> text;
    if (const auto& verified = history.lastVerified)
        text = "Last verified sync: " + timeAgo(verified->time, now) + " \u00B7 " + formatCount(verified->fileCount)
            + (verified->fileCount == 1 ? " file" : " files") + " \u00B7 " + formatByteCount(verified->byteCount);
    if (history.unverifiedSince) {
        const std::string unverified = "the sync " + timeAgo(*history.unverifiedSince, now) + " left differences";
        // An unverified synchronization is appended to the last verified one if there is one, and
        // otherwise stands alone after "Never verified: ".
        text = text ? *text + " \u00B7 " + unverified : "Never verified: " + unverified;
    }
    return text;
}

std::optional<std::string> contentsVerifiedText(
    const DestinationHistory& history, std::int64_t now, const CountFormatter& formatCount)
{
    const auto& verified = history.lastContentsVerification;
    if (!verified)
        return std::nullopt;
    return "Contents verified " + timeAgo(verified->time, now) + " \u00B7 " + formatCount(verified->fileCount)
        + (verified->fileCount == 1 ? " file" : " files");
}

} // namespace vellora

// "remote": the saved remote locations; "destination --remote" chooses one of them.
#include "CommandsRuns.h"
#include "platform/Cancelled.h"
#include "sync/RemotePairing.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <ostream>

namespace vellora::cli {

QCoro::Task<int> Commands::runRemote(std::vector<std::string> arguments)
{
    const std::size_t count = arguments.size();
    // With no words at all the subcommand is empty, matches nothing below and ends in the usage
    // error.
    const std::string subcommand = count > 0 ? arguments[0] : "";
    if (subcommand == "list" && count == 1)
        co_return listRemotes();
    // The third word is accepted only as --yes, so a count of 3 is enough to mean confirmed.
    if (subcommand == "remove" && (count == 2 || (count == 3 && arguments[2] == "--yes")))
        co_return removeRemote(arguments[1], count == 3);
    if (subcommand == "add") {
        auto adding = addRemote(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
        co_return co_await std::move(adding);
    }
    co_return usageError("");
}

// Names need not be unique, so a name that fits several locations is refused just like one that
// fits none: acting on the first match could choose or remove the wrong one. The message is
// printed here; callers only return the failed status.
std::optional<DestinationProfile> Commands::remoteNamed(const std::string& name)
{
    std::vector<DestinationProfile> named;
    std::ranges::copy_if(m_settings.remoteDestinations(), std::back_inserter(named),
        [&](const DestinationProfile& profile) { return profile.name == name; });
    if (named.size() == 1)
        return named.front();
    m_err << (named.empty() ? "No saved remote location is named " : "Several saved remote locations are named ")
          << name << ". See: vellora-sync-cli remote list\n";
    return std::nullopt;
}

int Commands::chooseRemote(const std::string& name)
{
    const auto profile = remoteNamed(name);
    if (!profile)
        return failed;
    if (!reportSave(m_settings.selectDestination(*profile)))
        return failed;
    m_out << "Destination: " << describe(m_settings.configuration().destination) << '\n';
    return completed;
}

int Commands::listRemotes()
{
    for (const DestinationProfile& profile : m_settings.remoteDestinations()) {
        // Compared by id, because two saved locations may share a name and only one of them is the
        // destination.
        const bool current = profile.id == m_settings.configuration().destination.id;
        m_out << (current ? "* " : "  ") << profile.name << " \u00B7 " << profile.user.value_or("") << '@'
              << profile.host.value_or("") << ':' << profile.effectivePort() << " \u00B7 " << profile.path << '\n';
    }
    return completed;
}

int Commands::removeRemote(const std::string& name, bool confirmed)
{
    const auto profile = remoteNamed(name);
    if (!profile)
        return failed;
    // Only the exact answer "y" goes on; an empty line, "Y" or "yes" leaves the location in place
    // and returns the same status as a stopped run.
    if (!confirmed && m_ask("Remove the remote location " + name + "? [y/N] ", false) != "y") {
        m_out << "Nothing removed.\n";
        return stoppedOrUsage;
    }
    // Removed by the id of the one match, not by the name typed.
    if (!reportSave(m_settings.removeRemoteDestination(profile->id)))
        return failed;
    m_out << "Removed " << name << ". The server and the SSH key are not touched.\n";
    return completed;
}

// Reads the options, asks for the password, pairs with the server in the background and saves the
// location only once pairing has succeeded. A stopped or failed pairing therefore leaves the saved
// settings as they were.
QCoro::Task<int> Commands::addRemote(std::vector<std::string> options)
{
    std::map<std::string, std::string> values;
    // Options come in pairs, a name and then its value, so the index moves by two. An option in
    // last place has no value and is refused before options[index + 1] is read. When an option is
    // repeated, the last value wins.
    for (std::size_t index = 0; index < options.size(); index += 2) {
        const std::string& option = options[index];
        if (index + 1 == options.size()
            || (option != "--name" && option != "--host" && option != "--user" && option != "--folder"
                && option != "--port"))
            co_return usageError("Unknown or incomplete option: " + option);
        values[option] = options[index + 1];
    }
    // Indexing the map adds an empty value for an absent option, so a missing option and an empty
    // one are refused alike.
    for (const char* required : {"--name", "--host", "--user", "--folder"})
        if (values[required].empty())
            co_return usageError(std::string("Missing ") + required);
    // Stays empty when --port is absent or has an empty value.
    std::optional<std::int64_t> port;
    if (!values["--port"].empty()) {
        const std::string& text = values["--port"];
        if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
            co_return usageError("The port must be a number from 1 to 65535.");
        port = std::stoll(text);
    }
    std::string folder = values["--folder"];
    // The path is stored with a closing slash: "/srv/media" becomes "/srv/media/", and one that
    // already has it is unchanged.
    if (!folder.ends_with('/'))
        folder += '/';
    const DestinationProfile profile{.id = Uuid::generate(),
        .name = values["--name"],
        .kind = DestinationKind::remote,
        .user = values["--user"],
        .host = values["--host"],
        .port = port,
        .path = folder};
    // Asked for after all options have been checked, so a mistyped command fails before the user
    // enters a password, and with the typing hidden.
    const std::string password = m_ask("Password for " + values["--user"] + "@" + values["--host"] + ": ", true);
    // A copy with the new destination put in; pairing works on it while the settings keep the
    // current one.
    SyncConfiguration candidate = m_settings.configuration();
    candidate.destination = profile;
    try {
        // Holds a stop source for as long as the pairing runs; its token is what lets the
        // background work be stopped.
        m_running.emplace();
        // Everything is captured by value, since the work runs away from this coroutine and must
        // not reach into the command object's members.
        auto pair
            = [candidate, password, setup = m_services.remoteLocationSetupService, services = m_services.runs,
                  stop = m_running->get_token()] { pairRemoteLocation(candidate, password, setup, services, stop); };
        co_await inBackground(QPointer<QObject>(&m_lifetime), std::move(pair));
        m_running.reset();
    } catch (const OwnerGone&) {
        // Passed on without touching m_running: the owner is gone, so its members must not be
        // used. The other handlers clear m_running first. Handlers are tried in order, so this one
        // and the specific ones stand before std::exception.
        throw;
    } catch (const Cancelled&) {
        m_running.reset();
        m_err << RemoteLocationSetupService::SetupError(RemoteLocationSetupService::SetupError::Case::pairingStopped)
                     .message()
              << '\n';
        co_return stoppedOrUsage;
    } catch (const RemoteLocationSetupService::SetupError& error) {
        m_running.reset();
        m_err << error.message() << '\n';
        co_return failed;
    } catch (const std::exception& error) {
        m_running.reset();
        m_err << error.what() << '\n';
        co_return failed;
    }
    // Reached only when pairing threw nothing.
    if (!reportSave(m_settings.saveRemoteDestination(profile)))
        co_return failed;
    m_out << "Destination: " << describe(m_settings.configuration().destination) << '\n';
    co_return completed;
}

} // namespace vellora::cli

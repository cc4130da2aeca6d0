/*
 * Turns the command line and an optional JSON file into one checked set of server settings. A
 * single option table serves both sources and the usage text, so a setting added there is at once
 * a flag, a file key and a help entry. ParseServerArgs reads the flags once to find the file, lets
 * LoadConfigFile apply it over the defaults, then applies the flags again on top. Check tests the
 * rules that involve more than one field or a fixed choice of words. The remaining functions work
 * out defaults from the machine and the environment.
 */
#include "server/app/ServerConfig.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "common/Options.h"

namespace vexor::server::app {

namespace {

using C = ServerConfig;

// Every setting: a flag, and the same name without "--" as a key of the
// config file.
const OptionTable<ServerConfig>& Table() {
    // Built once, on first use, and kept for the life of the process, so option pointers from Find
    // stay valid. Each row ties a flag to a ServerConfig member, with the allowed range for
    // numbers. The defaults quoted in the help strings are plain text: change them together with
    // the initialisers in ServerConfig.h, for example 370530602834, which is 0x5645584f52 there.
    static const OptionTable<ServerConfig> table(
        "vexor-server",
        {
            {"--router-port", "P", "the router's WebSocket port (default 8080; 0: a free one)",
             Number<C, uint16_t>(&C::routerPort, 0, 65535)},
            {"--game-port", "G",
             "the first game server's UDP port, the others follow\n"
             "(default 40000; 0: free ports)",
             Number<C, uint16_t>(&C::gamePort, 0, 65535)},
            {"--bind", "ADDR", "the address to listen on (default 127.0.0.1)", Text(&C::bind)},
            {"--public", "HOST",
             "the host connect tokens name; for a LAN party, the LAN address\n"
             "(default: the bound address, or 127.0.0.1 when bound to every interface)",
             Text(&C::publicHost)},
            {"--game-servers", "N",
             "game servers on consecutive ports\n"
             "(default: one per CPU the server may use, at most 16)",
             Number(&C::gameServers, 1, 64)},
            {"--game-threads", "N", "threads each game server runs its rooms on (default 1)",
             Number(&C::gameThreads, 1, 64)},
            {"--profile", "normal|fast", "room timings (default normal)", Text(&C::profile)},
            {"--config", "FILE", "a JSON file of settings, read before the flags",
             Path(&C::configFile)},
            {"--state-dir", "DIR",
             "the state folder, for the key and the users (default\n"
             "$XDG_STATE_HOME/vexor-server, else ~/.local/state/vexor-server)",
             Path(&C::stateDir)},
            {"--private-key-file", "FILE",
             "the netcode private key, made on the first start\n"
             "(default netcode.key in the state folder)",
             Path(&C::privateKeyFile)},
            {"--users-file", "FILE", "the users (default users.json in the state folder)",
             Path(&C::usersFile)},
            {"--data-dir", "DIR", "the station content (default: the shipped data folder)",
             Path(&C::dataDir)},
            {"--max-clients", "N", "clients per game server (default 256)",
             Number(&C::maxClientsPerServer, 1, 4096)},
            {"--protocol-id", "ID", "the netcode protocol id (default 370530602834)",
             Number<C, uint64_t>(&C::protocolId, 0)},
            {"--min-client-version", "V", "older clients are asked to update (default: none)",
             Text(&C::minClientVersion)},
            {"--update-message", "TEXT", "what older clients are told", Text(&C::updateMessage)},
            {"--seed", "S", "fixes room codes and ids, for tests (default 0: random)",
             Number<C, uint64_t>(&C::seed, 0)},
            {"--stats-every", "S", "print a line of counters every S seconds (default 0: never)",
             Number(&C::statsSeconds, 0, 3600)},
            {"--max-connections", "N",
             "router sockets at once, handshaking and closing ones too (default 1000)",
             Number(&C::maxConnections, 1, 1'000'000)},
            {"--max-connections-per-address", "N", "router sockets from one address (default 64)",
             Number(&C::maxConnectionsPerAddress, 1, 1'000'000)},
            {"--handshake-timeout", "S", "seconds from accept to the WebSocket upgrade (default 5)",
             Number(&C::handshakeSeconds, 1, 3600)},
            {"--close-timeout", "S",
             "seconds a closing socket waits for the peer's close (default 5)",
             Number(&C::closeSeconds, 1, 3600)},
            {"--join-timeout", "S", "seconds from the upgrade to the router join (default 10)",
             Number(&C::joinSeconds, 1, 3600)},
            {"--accounts-per-minute", "N",
             "new accounts one address may make a minute, after the burst (default 30)",
             Number(&C::accountsPerMinute, 0, 1'000'000)},
            {"--account-burst", "N", "new accounts one address may make at once (default 60)",
             Number(&C::accountBurst, 1, 1'000'000)},
            {"--max-rooms", "N", "rooms alive on all game servers (default 500)",
             Number(&C::maxRooms, 1, 1'000'000)},
            {"--max-lobbies-per-account", "N",
             "rooms one account made that are still in their lobby (default 3)",
             Number(&C::maxLobbiesPerAccount, 1, 1'000'000)},
            {"--max-lobbies-per-address", "N",
             "rooms one address made that are still in their lobby (default 20)",
             Number(&C::maxLobbiesPerAddress, 1, 1'000'000)},
        });
    return table;
}

// A config file's value as the flag's text: numbers must be JSON numbers,
// everything else a string.
std::optional<std::string> SettingText(const Option<ServerConfig>& option,
                                       const nlohmann::json& value) {
    // Every number here is a count, port or id: never negative.
    if (option.set.number && value.is_number_unsigned())
        return std::to_string(value.get<uint64_t>());
    // Types are not converted: a quoted "8080" for a port, or a bare number for a text setting,
    // falls through to the empty result, as do booleans, null, -1 and 1.5. The caller reports
    // these as a bad value.
    if (!option.set.number && value.is_string())
        return value.get<std::string>();
    return std::nullopt;
}

// Called after the file and again after the flags, because the port rule depends on two settings
// that may come from different places.
Status Check(const ServerConfig& c) {
    if (c.profile != "normal" && c.profile != "fast")
        return Status::Fail("profile must be normal or fast, not \"" + c.profile + "\"");
    // The last port is the first plus the count minus one: 65530 with 8 servers ends at 65537 and
    // is refused, with 6 it ends at 65535 and passes. The sum is done in int, so it cannot wrap at
    // 16 bits. Port 0 is exempt because free ports need not be consecutive.
    if (c.gamePort != 0 && c.gamePort + c.gameServers - 1 > 65535)
        return Status::Fail("game ports run past 65535");
    return Status::Ok();
}

}  // namespace

// Everything not set here keeps its default, including the loopback bind. This path skips Check,
// so a wrong profile name shows up only when EmbeddedServer starts.
ServerConfig ServerConfig::Embedded(std::filesystem::path stateDir, std::string profile) {
    ServerConfig c;
    c.routerPort = 0;
    c.gamePort = 0;
    c.stateDir = std::move(stateDir);
    c.profile = std::move(profile);
    // A handful of players beside the client's own threads.
    c.gameServers = 1;
    c.gameThreads = 1;
    return c;
}

int ServerConfig::DefaultGameServers() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the CPUs in the affinity mask rather than those in the machine, so a process pinned
    // to 3 of 32 gets 3. If the call fails, the hardware count stands in.
    const int allowed = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                            ? CPU_COUNT(&cpus)
                            : static_cast<int>(std::thread::hardware_concurrency());
    // The lower bound matters because hardware_concurrency may return 0 when it cannot tell. At
    // the other end, 64 CPUs give 16.
    return std::clamp(allowed, 1, 16);
}

std::filesystem::path ServerConfig::DefaultStateDir() {
    // A variable that is set but empty counts as unset; otherwise the path would come out relative
    // to the working directory.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "vexor-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "vexor-server";
    // With neither variable usable, the state lands in a folder under the current working
    // directory, so starting from elsewhere would find a different key and users file.
    return "vexor-server-state";
}

std::filesystem::path ServerConfig::StateDir() const {
    return stateDir.empty() ? DefaultStateDir() : stateDir;
}
std::filesystem::path ServerConfig::KeyFile() const {
    // An explicit path is used as given and is not joined to the state folder. UsersFile follows
    // the same rule.
    return privateKeyFile.empty() ? StateDir() / "netcode.key" : privateKeyFile;
}
std::filesystem::path ServerConfig::UsersFile() const {
    return usersFile.empty() ? StateDir() / "users.json" : usersFile;
}

// Settings are written straight into config as they are read, so after a failure it may hold part
// of the file. ParseServerArgs drops its config in that case; other callers should do the same.
Status LoadConfigFile(const std::filesystem::path& file, ServerConfig& config) {
    std::ifstream in(file);
    if (!in)
        return Status::Fail("cannot read config " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // The false argument turns off exceptions: malformed text yields a discarded value, which the
    // next test catches. An empty file ends up there too.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Status::Fail(file.string() + " is not a JSON object");
    // Keys are looked up with "--" put in front, so "router-port" finds the row of the flag
    // --router-port. The first unknown key or bad value ends the reading.
    for (const auto& [key, value] : json.items()) {
        // A config file names no other config file.
        const auto* option = key == "config" ? nullptr : Table().Find("--" + key);
        if (!option)
            return Status::Fail(file.string() + ": unknown setting \"" + key + "\"");
        const auto setting = SettingText(*option, value);
        // Values go through the same setter as flags, as text, so both sources share one set of
        // limits. A value of the wrong JSON type never reaches the setter and gets a message
        // naming the expected type.
        auto set = setting ? option->set.apply(config, *setting)
                           : Status::Fail(option->set.number ? "a number" : "a string");
        if (!set)
            return Status::Fail(file.string() + ": bad value for \"" + key + "\" (needs " +
                                set.error() + ")");
    }
    // Run only after all keys are in, since a port and a server count may appear in either order.
    // The file has to pass together with the defaults alone; a later flag cannot rescue it.
    return Check(config);
}

Result<ServerConfig> ParseServerArgs(std::span<const std::string_view> args) {
    using R = Result<ServerConfig>;
    // The first reading finds the config file (and any mistake); the file is
    // read before the flags so that they override it wherever they stand.
    ServerConfig flags;
    // The values read into flags serve only to find the config file path; the rest are thrown away
    // and read again below.
    auto parsed = Table().Parse(args, flags);
    if (!parsed)
        return R::Fail(parsed.error());
    ServerConfig config;
    // Help is answered before the file is opened, so it works even when --config names an
    // unreadable file. The result is a success with default settings, so the caller must test help
    // before starting anything.
    if (parsed.value() == Parsed::Help) {
        config.help = true;
        return R::Ok(std::move(config));
    }
    if (!flags.configFile.empty()) {
        if (auto loaded = LoadConfigFile(flags.configFile, config); !loaded)
            return R::Fail(loaded.error());
    }
    // The same arguments again, now over the file's values. With 41000 in the file and --game-port
    // 42000, the result is 42000; without the flag it stays 41000.
    if (auto again = Table().Parse(args, config); !again)
        return R::Fail(again.error());
    // Flags may have broken a combination that was fine in the file, such as raising the server
    // count near the top of the port range.
    if (auto ok = Check(config); !ok)
        return R::Fail(ok.error());
    return R::Ok(std::move(config));
}

std::string ServerUsage() {
    return Table().Usage() +
           "The config file is a JSON object with the same names as keys, e.g.\n"
           "  {\"router-port\": 8080, \"bind\": \"0.0.0.0\", \"public\": \"192.168.1.20\"}\n";
}

}  // namespace vexor::server::app

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/Result.h"

namespace vexor::server::app {

// Everything vexor-server is told: from a JSON file (--config) and then
// from flags, which win.
struct ServerConfig {
    std::string bind = "127.0.0.1";
    // The host connect tokens name; empty: the bound address, or 127.0.0.1
    // when bound to every interface (give the LAN address for a LAN party).
    std::string publicHost;
    uint16_t routerPort = 8080;  // 0 picks a free port
    uint16_t gamePort = 40000;   // first game server; the others follow. 0: free ports
    // One game server per core this process may run on (at most 16): each
    // has its own socket and thread, so network in and out, which one thread
    // does per game server, grow with the cores.
    int gameServers = DefaultGameServers();
    // Threads each game server runs its rooms on (network in and out stay
    // on the first).
    int gameThreads = 1;
    int maxClientsPerServer = 256;
    std::string profile = "normal";  // room timings: "normal" or "fast"
    uint64_t protocolId = 0x5645584f52;
    std::filesystem::path stateDir;        // empty: the default below
    std::filesystem::path privateKeyFile;  // empty: <state>/netcode.key
    std::filesystem::path usersFile;       // empty: <state>/users.json
    std::filesystem::path dataDir;         // content; empty: the shipped data folder
    std::string minClientVersion;
    std::string updateMessage = "A new version of Vexor is available.";
    uint64_t seed = 0;     // 0: random rooms and ids
    int statsSeconds = 0;  // a line of counters on stdout this often; 0: never
    // What peers may hold (the defaults leave room for `vexor play`, the
    // end-to-end tests and a LAN party; load tests raise them).
    int maxConnections = 1000;  // router sockets, handshaking and closing ones too
    int maxConnectionsPerAddress = 64;
    int handshakeSeconds = 5;    // accept to upgrade
    int closeSeconds = 5;        // a close the peer does not answer
    int joinSeconds = 10;        // upgrade to "JO"
    int accountsPerMinute = 30;  // new accounts per address, after a burst
    int accountBurst = 60;
    int maxRooms = 500;            // rooms alive on all game servers
    int maxLobbiesPerAccount = 3;  // rooms made by one account still in their lobby
    int maxLobbiesPerAddress = 20;
    // Read before the flags, which win wherever they stand.
    std::filesystem::path configFile;
    // --help: print the usage and start nothing.
    bool help = false;

    // In-process on loopback with free ports, for `vexor play` and tests.
    static ServerConfig Embedded(std::filesystem::path stateDir, std::string profile = "fast");

    // The CPUs this process may run on (its affinity, as taskset gives it), 1..16.
    static int DefaultGameServers();
    // $XDG_STATE_HOME/vexor-server, else ~/.local/state/vexor-server.
    static std::filesystem::path DefaultStateDir();
    std::filesystem::path StateDir() const;
    std::filesystem::path KeyFile() const;
    std::filesystem::path UsersFile() const;
};

// Reads a JSON object over `config`: the flags' names without "--" as keys,
// numbers as JSON numbers, the rest as strings. Unknown keys and wrong types
// are errors.
Status LoadConfigFile(const std::filesystem::path& file, ServerConfig& config);

// The command line (without the program name).
Result<ServerConfig> ParseServerArgs(std::span<const std::string_view> args);

// The --help text, from the same table as the flags and the file's keys.
std::string ServerUsage();

}  // namespace vexor::server::app

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Result.h"
#include "engine/websocket/WebSocket.h"
#include "netcode/Address.h"
#include "server/app/ServerConfig.h"
#include "server/game/GameServer.h"
#include "server/game/ServerContent.h"
#include "server/matchmaker/Matchmaker.h"
#include "server/router/Router.h"

namespace vexor::server::app {

// What the whole server has seen, copied out for tools and tests.
struct ServerStats {
    router::RouterCounters router;
    matchmaker::MatchmakerCounters matchmaker;
    std::vector<game::GameServerCounters> gameServers;
    std::size_t rooms = 0;
    int clients = 0;
};

// Router, matchmaker and game servers in this process: the router on a
// thread of its own, each game server on its own thread. `vexor play`, the
// standalone vexor-server and the end-to-end tests all run it.
class EmbeddedServer {
  public:
    // Loads content, the private key (made on first start, mode 0600) and
    // the users, then starts listening. The reason when any of it fails.
    static Result<std::unique_ptr<EmbeddedServer>> Start(const ServerConfig& config);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Idempotent; saves the users.
    void Stop();

    uint16_t RouterPort() const { return _routerPort; }
    // "ws://host:port/ws" as a client on this machine reaches it.
    std::string RouterUrl() const;
    std::string RouterHost() const;
    std::vector<netcode::Address> GameAddresses() const;
    ServerStats Stats() const;
    const ServerConfig& Config() const { return _config; }

  private:
    explicit EmbeddedServer(ServerConfig config) : _config(std::move(config)) {}
    Status StartAll();
    void RunRouter(std::stop_token stop);

    ServerConfig _config;
    std::optional<game::ServerContent> _content;
    std::vector<std::unique_ptr<game::GameServer>> _gameServers;
    std::unique_ptr<matchmaker::Matchmaker> _matchmaker;
    std::unique_ptr<engine::NetworkLoop> _loop;
    std::unique_ptr<router::Router> _router;
    uint16_t _routerPort = 0;
    mutable std::mutex _statsMutex;
    router::RouterCounters _routerCounters;
    matchmaker::MatchmakerCounters _matchmakerCounters;
    std::jthread _routerThread;
    bool _stopped = false;
};

// Reads the netcode private key, or makes one and stores it (mode 0600) when
// the file does not exist yet. Errors never contain key bytes.
Result<netcode::Key> LoadOrCreateKey(const std::filesystem::path& file);

}  // namespace vexor::server::app

/*
 * Brings up a whole game backend in one process and takes it down again. Start builds the object
 * and StartAll fills it in dependency order: content, private key, game servers, the matchmaker
 * that borrows them, then the router, whose thread starts last. From then on RunRouter drives the
 * loop and the router on that thread and publishes copies of the counters under a mutex, which
 * Stats reads from other threads. Stop ends that thread before it touches the router, then stops
 * the game servers.
 */
#include "server/app/EmbeddedServer.h"

#include <sys/stat.h>

#include <chrono>

#include "common/Log.h"
#include "content/StationContent.h"
#include "netcode/KeyFile.h"

namespace vexor::server::app {

namespace {

constexpr const char* kTag = "server";

bool Wildcard(std::string_view host) {
    return host == "0.0.0.0" || host == "::";
}

// Picks the host that clients are told to use, for connect tokens and for the router URL. A
// wildcard bind is no destination, so it becomes the loopback of the same family: "::" gives
// "::1". A specific bind address passes through unchanged.
std::string TokenHost(const ServerConfig& c) {
    if (!c.publicHost.empty())
        return c.publicHost;
    return Wildcard(c.bind) ? (c.bind == "::" ? "::1" : "127.0.0.1") : c.bind;
}

std::string WithPort(std::string host, uint16_t port) {
    // A colon in the host marks an IPv6 literal, which needs brackets to keep its own colons apart
    // from the port: "::1" with 8080 gives "[::1]:8080". The host must therefore arrive without
    // brackets or a port.
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return host + ":" + std::to_string(port);
}

std::optional<netcode::Address> Numeric(const std::string& host, uint16_t port) {
    return netcode::Address::Parse(WithPort(host, port));
}

}  // namespace

Result<netcode::Key> LoadOrCreateKey(const std::filesystem::path& file) {
    using R = Result<netcode::Key>;
    std::error_code ec;
    // An existing file is the only source of the key: if it fails to load, that failure is
    // returned and no new key overwrites it.
    if (std::filesystem::exists(file, ec)) {
        auto loaded = netcode::LoadKeyFile(file);
        struct stat st {};
        // The mask 077 selects the group and other permission bits, so mode 0640 leaves 040 and
        // warns while 0600 leaves nothing. It is only a warning; the loaded key is still returned.
        if (loaded && ::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
            Log::Warning(kTag, "private key file ", file.string(),
                         " is readable by others; chmod 600 it");
        return loaded;
    }
    // A bare file name has an empty parent path, and there is no folder to create for it.
    if (!file.parent_path().empty()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec)
            return R::Fail("cannot create " + file.parent_path().string() + ": " + ec.message());
    }
    auto key = netcode::Key::Random();
    // The key is handed out only once it is on disk; otherwise the next start would make a
    // different one.
    if (auto saved = netcode::SaveKeyFile(file, key); !saved)
        return R::Fail(saved.error());
    Log::Info(kTag, "made a new private key in ", file.string());
    return R::Ok(key);
}

Result<std::unique_ptr<EmbeddedServer>> EmbeddedServer::Start(const ServerConfig& config) {
    using R = Result<std::unique_ptr<EmbeddedServer>>;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<EmbeddedServer> server(new EmbeddedServer(config));
    // StartAll can fail halfway with game server threads already running. Stop winds down whatever
    // exists, which is why it copes with a missing router and thread.
    if (auto started = server->StartAll(); !started) {
        server->Stop();
        return R::Fail(started.error());
    }
    return R::Ok(std::move(server));
}

Status EmbeddedServer::StartAll() {
    const auto profile = game::RoomProfile::Named(_config.profile);
    if (!profile)
        return Status::Fail("unknown profile \"" + _config.profile + "\"");
    auto dataRoot = _config.dataDir.empty() ? content::FindDataRoot()
                                            : std::optional<std::filesystem::path>(_config.dataDir);
    if (!dataRoot)
        return Status::Fail("no data folder with the station content was found");
    std::string error;
    _content = game::ServerContent::Load(*dataRoot, error);
    if (!_content)
        return Status::Fail("content: " + error);

    std::error_code ec;
    std::filesystem::create_directories(_config.StateDir(), ec);
    std::filesystem::permissions(_config.StateDir(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    // This one key goes to every game server and to the matchmaker, as does the protocol id.
    // Netcode connect tokens are sealed with both, so a mismatch would make the servers refuse the
    // tokens.
    auto key = LoadOrCreateKey(_config.KeyFile());
    if (!key)
        return Status::Fail(key.error());

    const auto bindHost = _config.bind;
    const auto tokenHost = TokenHost(_config);
    const double now = game::GameServer::UnixNow();
    for (int i = 0; i < _config.gameServers; ++i) {
        // Port 0 stays 0 for every server, so each gets its own free port. Otherwise they are
        // consecutive: 40000 with i = 2 gives 40002. The cast relies on the range test in
        // ServerConfig.cpp's Check.
        const uint16_t port =
            _config.gamePort == 0 ? 0 : static_cast<uint16_t>(_config.gamePort + i);
        auto bind = Numeric(bindHost, port);
        if (!bind)
            return Status::Fail("bind address \"" + bindHost + "\" is not a numeric address");
        game::GameServerConfig gc;
        gc.bind = *bind;
        gc.protocolId = _config.protocolId;
        gc.privateKey = key.value();
        gc.maxClients = _config.maxClientsPerServer;
        gc.gameThreads = _config.gameThreads;
        auto server = std::make_unique<game::GameServer>(_content->catalogue, _content->layout,
                                                         _content->movement);
        // A public address is set only when clients must use another host than the bound one. With
        // a fixed port that needs no trial start.
        if (tokenHost != bindHost) {
            uint16_t publicPort = port;
            if (port == 0) {
                // A free port is known only once bound; tokens must name it.
                if (!server->Start(gc, now))
                    return Status::Fail("game server cannot listen on " + WithPort(bindHost, 0));
                publicPort = server->Address().Port();
                server->Stop();
                // The second Start below must bind the very port the trial start was given, since
                // the public address is built from it.
                gc.bind = bind->WithPort(publicPort);
            }
            auto pub = Numeric(tokenHost, publicPort);
            if (!pub)
                return Status::Fail("public host \"" + tokenHost + "\" is not a numeric address");
            gc.publicAddress = *pub;
        }
        if (!server->Start(gc, now))
            return Status::Fail("game server cannot listen on " + WithPort(bindHost, port));
        server->StartThread();
        // Servers are added only after a successful start, so Stop, Stats and GameAddresses never
        // meet one that failed to listen.
        _gameServers.push_back(std::move(server));
    }

    matchmaker::MatchmakerConfig mm;
    mm.protocolId = _config.protocolId;
    mm.privateKey = key.value();
    mm.publicProfile = *profile;
    mm.privateProfile = *profile;
    mm.seed = _config.seed;
    mm.maxRooms = static_cast<std::size_t>(_config.maxRooms);
    mm.maxLobbiesPerAccount = static_cast<std::size_t>(_config.maxLobbiesPerAccount);
    mm.maxLobbiesPerAddress = static_cast<std::size_t>(_config.maxLobbiesPerAddress);
    // These are borrowed pointers. _gameServers is declared before _matchmaker and so is destroyed
    // after it; keep that order.
    std::vector<game::GameServer*> servers;
    for (auto& s : _gameServers)
        servers.push_back(s.get());
    _matchmaker = std::make_unique<matchmaker::Matchmaker>(mm, std::move(servers));

    router::RouterConfig rc;
    rc.bindAddress = bindHost;
    rc.port = _config.routerPort;
    rc.usersFile = _config.UsersFile();
    rc.minClientVersion = _config.minClientVersion;
    rc.updateMessage = _config.updateMessage;
    rc.joinSeconds = _config.joinSeconds;
    rc.accountsPerMinute = _config.accountsPerMinute;
    rc.accountBurst = _config.accountBurst;
    rc.sockets.handshakeSeconds = _config.handshakeSeconds;
    rc.sockets.closeSeconds = _config.closeSeconds;
    rc.sockets.maxConnections = static_cast<std::size_t>(_config.maxConnections);
    rc.sockets.maxPerAddress = static_cast<std::size_t>(_config.maxConnectionsPerAddress);
    // The router holds on to this loop by reference, so _loop is likewise declared before _router.
    _loop = std::make_unique<engine::NetworkLoop>();
    _router = std::make_unique<router::Router>(*_loop, rc, _matchmaker.get());
    if (auto started = _router->Start(now); !started)
        return started;
    // Cached before the thread starts, so RouterUrl can be called from other threads without
    // touching the running router. It also turns a configured port 0 into the real one.
    _routerPort = _router->Port();
    // Last on purpose: RunRouter uses the loop, router and matchmaker without null checks.
    _routerThread = std::jthread([this](std::stop_token stop) { RunRouter(stop); });
    return Status::Ok();
}

void EmbeddedServer::RunRouter(std::stop_token stop) {
    // A stop request is noticed only between passes, so the join in Stop waits for the current
    // pass to finish.
    while (!stop.stop_requested()) {
        _loop->RunFor(0.01);
        _router->Update(game::GameServer::UnixNow());
        // The lock is taken after the network work and lasts only for the two copies, so a caller
        // of Stats never waits for RunFor or Update.
        std::lock_guard lock(_statsMutex);
        _routerCounters = _router->Counters();
        _matchmakerCounters = _matchmaker->Counters();
    }
}

EmbeddedServer::~EmbeddedServer() {
    Stop();
}

void EmbeddedServer::Stop() {
    if (_stopped)
        return;
    _stopped = true;
    // The thread is joined first so that the router is never stopped while RunRouter is still
    // updating it. After a failed start there may be no thread to join.
    if (_routerThread.joinable()) {
        _routerThread.request_stop();
        _routerThread.join();
    }
    if (_router)
        _router->Stop();
    for (auto& s : _gameServers)
        s->Stop();
}

std::string EmbeddedServer::RouterHost() const {
    return TokenHost(_config);
}

std::string EmbeddedServer::RouterUrl() const {
    return "ws://" + WithPort(RouterHost(), _routerPort) + "/ws";
}

std::vector<netcode::Address> EmbeddedServer::GameAddresses() const {
    std::vector<netcode::Address> out;
    for (const auto& s : _gameServers)
        out.push_back(s->PublicAddress());
    return out;
}

// The result is not a single instant. Router and matchmaker figures date from the last finished
// pass, and are still default values before the first, while each game server is asked directly.
// Rooms and clients are sums: servers with 3 and 5 rooms report 8.
ServerStats EmbeddedServer::Stats() const {
    ServerStats stats;
    {
        std::lock_guard lock(_statsMutex);
        stats.router = _routerCounters;
        stats.matchmaker = _matchmakerCounters;
    }
    for (const auto& s : _gameServers) {
        stats.gameServers.push_back(s->Counters());
        stats.rooms += s->RoomCount();
        stats.clients += s->ClientCount();
    }
    return stats;
}

}  // namespace vexor::server::app

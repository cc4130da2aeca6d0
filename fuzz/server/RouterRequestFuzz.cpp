// Requests reach the real router over a WebSocket on loopback, as any client
// on the network can send them. An input is up to eight frames, each a
// little-endian 16-bit length and its bytes, after a first byte whose low
// bit says whether they go over a joined socket ("r"/"JO" sent first) or one
// that never joined.
#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/Log.h"
#include "content/StationContent.h"
#include "engine/websocket/WebSocket.h"
#include "netcode/Crypto.h"
#include "schema/router_generated.h"
#include "server/game/GameServer.h"
#include "server/game/OpenFloor.h"
#include "server/matchmaker/Matchmaker.h"
#include "server/router/Router.h"

namespace {

using namespace vexor;
using Bytes = std::vector<std::uint8_t>;
constexpr double kNow = 1'800'000'000.0;
constexpr int kMaxFrames = 8;

Bytes Envelope(const char* service, const char* endpoint,
               const flatbuffers::FlatBufferBuilder& body) {
    flatbuffers::FlatBufferBuilder b;
    const auto s = b.CreateString(service);
    const auto e = b.CreateString(endpoint);
    const auto p = b.CreateVector(body.GetBufferPointer(), body.GetSize());
    b.Finish(Packets::CreatePacket(b, s, e, p));
    return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

struct Server {
    Server() {
        Log::SetSink([](LogLevel, std::string_view, std::string_view) {});
        const auto root = content::FindDataRoot();
        if (!root)
            std::abort();
        auto loaded = content::StationContent::Load(*root);
        if (!loaded)
            std::abort();
        const auto& c = loaded.value();
        catalogue = server::game::Catalogue::FromContent(c.tasks, c.sabotages, c.hats, 8);
        layout = server::game::StationLayout::FromMap(c.map);
        games = std::make_unique<server::game::GameServer>(
            catalogue, layout, [] { return std::make_unique<server::game::OpenFloor>(); });
        server::game::GameServerConfig gameConfig;
        gameConfig.bind = *netcode::Address::Parse("127.0.0.1:0");
        gameConfig.privateKey = key;
        if (!games->Start(gameConfig, kNow))
            std::abort();
        server::matchmaker::MatchmakerConfig mm;
        mm.privateKey = key;
        matchmaker = std::make_unique<server::matchmaker::Matchmaker>(
            mm, std::vector<server::game::GameServer*>{games.get()});
        server::router::RouterConfig config;
        // Every input is a new socket from the same address: no limit may
        // stand between the fuzzer and the handlers.
        config.accountsPerMinute = 1e9;
        config.accountBurst = 1e9;
        config.framesPerSecond = 1e9;
        router = std::make_unique<server::router::Router>(loop, config, matchmaker.get());
        if (!router->Start(kNow))
            std::abort();
    }

    // Runs the loop until `done`, at most `seconds`.
    bool Until(const std::function<bool()>& done, double seconds = 2) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            loop.Poll();
            router->Update(kNow);
        }
        return done();
    }

    engine::NetworkLoop loop;
    netcode::Key key = netcode::Key::Random();
    server::game::Catalogue catalogue;
    server::game::StationLayout layout;
    std::unique_ptr<server::game::GameServer> games;
    std::unique_ptr<server::matchmaker::Matchmaker> matchmaker;
    std::unique_ptr<server::router::Router> router;
};

// One client socket: what it was answered, whether it is gone.
struct Client {
    Client(Server& server) {
        engine::WebSocket::Callbacks cb;
        cb.onOpen = [this](engine::WebSocket&) { open = true; };
        cb.onMessage = [this](engine::WebSocket&, std::span<const std::uint8_t> bytes) {
            const Bytes frame(bytes.begin(), bytes.end());
            flatbuffers::Verifier verifier(frame.data(), frame.size());
            if (!verifier.VerifyBuffer<Packets::Packet>(nullptr))
                std::abort();  // the router must only send envelopes
            const auto* packet = flatbuffers::GetRoot<Packets::Packet>(frame.data());
            const std::string endpoint = packet->Endpoint() ? packet->Endpoint()->str() : "";
            joined = joined || endpoint == "JA";
            profiles += endpoint == "UG";
        };
        cb.onError = [this](engine::WebSocket&, std::string_view) { closed = true; };
        cb.onClose = [this](engine::WebSocket&, int, std::string_view) { closed = true; };
        socket = engine::WebSocket::Create(
            server.loop, "ws://127.0.0.1:" + std::to_string(server.router->Port()) + "/ws",
            std::move(cb));
        socket->Open();
    }
    ~Client() { socket->Close(); }

    std::shared_ptr<engine::WebSocket> socket;
    bool open = false;
    bool closed = false;
    bool joined = false;
    int profiles = 0;
};

Bytes Join() {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(Packets::CreateRouterJoinDirect(b, 5, "1.0.0", "device", ""));
    return Envelope("r", "JO", b);
}

Bytes ProfileRequest() {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(Packets::CreateUserGetDirect(b, "Fuzz", 5, "1.0.0", "device"));
    return Envelope("u", "UG", b);
}

// Sends the input's frames; a joined socket then asks for the profile and
// waits for the answer, so the router handled every frame before it.
void SendFrames(Server& server, Client& client, std::span<const std::uint8_t> rest) {
    static const Bytes profile = ProfileRequest();
    for (int n = 0; n < kMaxFrames && rest.size() >= 2 && !client.closed; ++n) {
        const std::size_t length = std::min<std::size_t>(rest[0] | rest[1] << 8, rest.size() - 2);
        client.socket->Send(rest.subspan(2, length));
        rest = rest.subspan(2 + length);
    }
    if (!client.joined) {
        server.Until([&] { return client.closed; }, 0.002);
        return;
    }
    const int before = client.profiles;
    client.socket->Send(profile);
    server.Until([&] { return client.profiles > before || client.closed; });
}

// A socket that is open (and joined, when `join`), or null.
std::unique_ptr<Client> Connect(Server& server, bool join) {
    static const Bytes joinRequest = Join();
    auto client = std::make_unique<Client>(server);
    if (!server.Until([&] { return client->open || client->closed; }) || client->closed)
        return nullptr;
    if (join) {
        client->socket->Send(joinRequest);
        if (!server.Until([&] { return client->joined || client->closed; }) || client->closed)
            return nullptr;
    }
    return client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    // Joined inputs share one socket while the router keeps it open (bad
    // frames count against it); the others each open one that never joins.
    static std::unique_ptr<Client> joined;
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> frames(data + 1, size - 1);
    if (data[0] & 1) {
        if (!joined || joined->closed)
            joined = Connect(server, true);
        if (joined)
            SendFrames(server, *joined, frames);
    } else if (auto fresh = Connect(server, false)) {
        SendFrames(server, *fresh, frames);
    }
    return 0;
}

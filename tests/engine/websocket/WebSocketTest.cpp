#include "engine/websocket/WebSocket.h"
#include "engine/websocket/WebSocketServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vexor::engine;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A loopback server that records what it sees and can echo.
struct WebSocketLoopback : ::testing::Test {
    NetworkLoop loop;
    std::vector<WebSocketServer::ConnectionId> connected, disconnected;
    std::vector<Bytes> serverReceived;
    bool echo = true;
    std::unique_ptr<WebSocketServer> server;

    void SetUp() override {
        server = WebSocketServer::Create(
            loop,
            {.onConnect = [this](auto id, std::string_view) { connected.push_back(id); },
             .onMessage =
                 [this](auto id, std::span<const std::uint8_t> bytes) {
                     serverReceived.emplace_back(bytes.begin(), bytes.end());
                     if (echo)
                         server->Send(id, bytes);
                 },
             .onDisconnect = [this](auto id) { disconnected.push_back(id); }},
            64 * 1024);
        std::string error;
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, "/ws", error)) << error;
    }

    std::string Url(std::string_view path = "/ws") {
        return "ws://127.0.0.1:" + std::to_string(server->Port()) + std::string(path);
    }

    template <typename Pred>
    bool RunUntil(Pred pred, double seconds = 3.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            loop.RunFor(0.01);
        }
        return true;
    }
};

struct ClientLog {
    int opens = 0, errors = 0, closes = 0;
    std::vector<Bytes> received;
    WebSocket::Callbacks Callbacks() {
        return {.onOpen = [this](WebSocket&) { ++opens; },
                .onMessage =
                    [this](WebSocket&, std::span<const std::uint8_t> b) {
                        received.emplace_back(b.begin(), b.end());
                    },
                .onError = [this](WebSocket&, std::string_view) { ++errors; },
                .onClose = [this](WebSocket&, int, std::string_view) { ++closes; }};
    }
};

TEST_F(WebSocketLoopback, BinaryFramesTravelBothWaysInOrder) {
    ClientLog log;
    auto socket = WebSocket::Create(loop, Url(), log.Callbacks());
    socket->Open();
    ASSERT_TRUE(RunUntil([&] { return log.opens == 1; }));
    EXPECT_TRUE(socket->IsOpen());
    for (int i = 0; i < 20; ++i)
        socket->Send(Of("m" + std::to_string(i)));
    ASSERT_TRUE(RunUntil([&] { return log.received.size() == 20; }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(log.received[i], Of("m" + std::to_string(i)));
    EXPECT_EQ(server->ConnectionCount(), 1u);
}

TEST_F(WebSocketLoopback, ServerCloseReachesClientAndClientCloseReachesServer) {
    ClientLog a, b;
    auto first = WebSocket::Create(loop, Url(), a.Callbacks());
    auto second = WebSocket::Create(loop, Url(), b.Callbacks());
    first->Open();
    second->Open();
    ASSERT_TRUE(RunUntil([&] { return connected.size() == 2 && a.opens && b.opens; }));
    server->Close(connected[0]);
    second->Close();
    ASSERT_TRUE(RunUntil([&] { return disconnected.size() == 2 && (a.closes + a.errors) == 1; }));
    EXPECT_EQ(b.closes + b.errors, 0) << "no callback after the client's own Close";
    EXPECT_EQ(server->ConnectionCount(), 0u);
}

TEST_F(WebSocketLoopback, WrongPathAndNoServerFailThroughOnError) {
    ClientLog wrongPath, nobody, malformed;
    auto a = WebSocket::Create(loop, Url("/other"), wrongPath.Callbacks());
    auto b = WebSocket::Create(loop, "ws://127.0.0.1:1/ws", nobody.Callbacks());
    auto c = WebSocket::Create(loop, "http://x/ws", malformed.Callbacks());
    a->Open();
    b->Open();
    c->Open();
    ASSERT_TRUE(RunUntil([&] { return wrongPath.errors && nobody.errors && malformed.errors; }));
    EXPECT_EQ(wrongPath.opens + nobody.opens + malformed.opens, 0);
    EXPECT_TRUE(connected.empty());
}

TEST_F(WebSocketLoopback, OversizedFrameIsRefusedAndTheConnectionDropped) {
    ClientLog log;
    auto socket = WebSocket::Create(loop, Url(), log.Callbacks());
    socket->Open();
    ASSERT_TRUE(RunUntil([&] { return log.opens == 1; }));
    socket->Send(Bytes(64 * 1024 + 1, 7));
    ASSERT_TRUE(RunUntil([&] { return disconnected.size() == 1; }));
    EXPECT_TRUE(serverReceived.empty());
}

TEST(WebSocketUrl, Parsing) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        const char* port;
        const char* path;
    } cases[] = {
        {"ws://router:80/ws", true, "router", "80", "/ws"},
        {"ws://[::1]:8080/a/b", true, "::1", "8080", "/a/b"},
        {"ws://host:443", true, "host", "443", "/"},
        {"ws://host/ws", false, "", "", ""},
        {"ws://:80/ws", false, "", "", ""},
        {"ws://host:99999/ws", false, "", "", ""},
        {"ws://host:8x/ws", false, "", "", ""},
        {"wss://host:80/ws", false, "", "", ""},
    };
    for (const auto& c : cases) {
        WebSocketUrl parts;
        EXPECT_EQ(ParseWebSocketUrl(c.url, parts), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
    }
}

}  // namespace

/*
 * Drives a WebSocket server and its clients over real loopback sockets. In the fixture tests,
 * server and clients share one loop on the test's own thread, so traffic moves only while that
 * loop is being run. Server callbacks append to vectors and client callbacks to a log; a test
 * acts, then runs the loop until a condition over those records or the server's counters holds.
 * Hand-driven TCP peers play the clients that stall, stay mute or stop reading. The descriptor
 * test instead runs its server in a forked child that reports through a pipe, and URL parsing is
 * checked from a table without sockets.
 */
#include "engine/websocket/WebSocket.h"
#include "engine/websocket/WebSocketServer.h"
#include "support/Sanitized.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    // Declared before the server, as are the vectors its callbacks fill: members are destroyed in
    // reverse order, so the server goes first and never outlives what it uses.
    NetworkLoop loop;
    std::vector<WebSocketServer::ConnectionId> connected, disconnected;
    std::vector<Bytes> serverReceived;
    // Read at each message through the captured fixture, so a change takes effect from the next
    // frame without a restart.
    bool echo = true;
    std::unique_ptr<WebSocketServer> server;
    WebSocketServerLimits limits;

    void SetUp() override { Restart(limits); }

    // The port is chosen anew here, so URLs and raw peers must be made after the last Restart. The
    // recording vectors are not cleared.
    void Restart(WebSocketServerLimits with) {
        limits = with;
        // Without this, the assignment below would build the new server while the old one was
        // still on the loop.
        server.reset();
        server = WebSocketServer::Create(
            loop,
            {.onConnect = [this](auto id, std::string_view) { connected.push_back(id); },
             .onMessage =
                 [this](auto id, std::span<const std::uint8_t> bytes) {
                     // The span is only a view, so the bytes are copied. Recording comes before
                     // the echo: once a client has its echo, the frame is already in
                     // serverReceived.
                     serverReceived.emplace_back(bytes.begin(), bytes.end());
                     if (echo)
                         server->Send(id, bytes);
                 },
             .onDisconnect = [this](auto id) { disconnected.push_back(id); }},
            limits);
        // Port 0 lets the system pick a free one, which Port() then reports, so parallel runs do
        // not collide.
        std::string error;
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, "/ws", error)) << error;
    }

    std::string Url(std::string_view path = "/ws") {
        return "ws://127.0.0.1:" + std::to_string(server->Port()) + std::string(path);
    }

    // The condition is tested before the first turn and again after each 10 ms slice, and ahead of
    // the deadline, so one met in the last slice still counts. It may have side effects: several
    // tests pass conditions that read from a peer's socket.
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

// The callbacks capture this object's address, so a log must stay in place and outlive its socket.
// The tests declare the log first for that reason.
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
    // The twenty frames are handed over without a loop turn in between, so they queue up and the
    // order of that queue is tested as well.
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
    // The client may learn of the server's close through either callback, but the sum must be
    // exactly one: a close reported by both would make it 2 and the wait would time out.
    ASSERT_TRUE(RunUntil([&] { return disconnected.size() == 2 && (a.closes + a.errors) == 1; }));
    EXPECT_EQ(b.closes + b.errors, 0) << "no callback after the client's own Close";
    EXPECT_EQ(server->ConnectionCount(), 0u);
}

// Three different failures: a path the server does not serve, a port where no listener is
// expected, and a URL whose scheme is not ws. Each must end in onError without an onOpen, and the
// server must not report the refused path as a connection.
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
    // 64 * 1024 + 1 = 65,537 bytes, one byte past 64 KiB. The check below shows that no part of
    // the frame reaches onMessage.
    socket->Send(Bytes(64 * 1024 + 1, 7));
    ASSERT_TRUE(RunUntil([&] { return disconnected.size() == 1; }));
    EXPECT_TRUE(serverReceived.empty());
}

// A bare TCP peer on a non-blocking socket, from any loopback address, that
// can speak the upgrade by hand and then fall silent.
class RawPeer {
  public:
    RawPeer(std::uint16_t port, const char* from = "127.0.0.1") {
        // Non-blocking because the server runs on this same thread: a recv that waited for the
        // server would stop the loop that has to answer it.
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        // The connect may still be in progress when the constructor returns; Write waits for it.
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    ~RawPeer() { Hangup(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    void SendUpgrade() {
        Write(
            "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
    }
    void Write(std::string_view text) {
        // Once connected; a small request fits the socket buffer whole.
        pollfd p{_fd, POLLOUT, 0};
        ::poll(&p, 1, 1000);
        // With MSG_NOSIGNAL a peer that has already gone gives an error here instead of a SIGPIPE
        // that would end the whole test process.
        ASSERT_EQ(::send(_fd, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // Reads what has arrived; true once the server has hung up.
    bool HungUp() {
        char chunk[4096];
        // Drains everything first, because the end of the stream shows only after the bytes sent
        // before it.
        for (;;) {
            const auto n = ::recv(_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                received.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            // Zero is an orderly close, and an error such as a reset counts as one too. EAGAIN
            // means the connection is open with nothing to read yet.
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    // HungUp is called for its reading alone. The text it gathers is kept, so the answer stays
    // true after the server closes.
    bool Upgraded() {
        HungUp();
        return received.starts_with("HTTP/1.1 101");
    }
    void Hangup() {
        if (_fd >= 0)
            ::close(_fd);
        // Keeps the destructor from closing the number again, which by then could belong to
        // another socket.
        _fd = -1;
    }

    std::string received;

  private:
    int _fd = -1;
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Peers that never finish the upgrade (silent, or stopping halfway) lose
// their sockets after the handshake timeout; a real client still connects.
TEST_F(WebSocketLoopback, HandshakesThatStallAreCutOffAfterTheTimeout) {
    Restart({.handshakeSeconds = 0.3});
    // Held by pointer because a RawPeer can be neither copied nor moved into a growing vector.
    std::vector<std::unique_ptr<RawPeer>> stalled;
    for (int i = 0; i < 20; ++i)
        stalled.push_back(std::make_unique<RawPeer>(server->Port()));
    // Two header lines without the empty line that ends a request: this peer stops halfway, the
    // other nineteen send nothing.
    stalled[0]->Write("GET /ws HTTP/1.1\r\nHost: x\r\n");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil([&] { return server->SocketCount() == 20; }));
    ClientLog log;
    auto socket = WebSocket::Create(loop, Url(), log.Callbacks());
    socket->Open();
    ASSERT_TRUE(RunUntil([&] {
        // Stops at the first peer still open. Asking a closed one again on a later pass gives the
        // same answer, so the passes can repeat freely.
        return std::all_of(stalled.begin(), stalled.end(), [](auto& p) { return p->HungUp(); });
    }));
    EXPECT_GE(Since(start), 0.25);
    // Handled one after another, twenty timeouts of 0.3 s would take 6 s; the bound shows that
    // they run side by side.
    EXPECT_LT(Since(start), 1.5);
    EXPECT_EQ(log.opens, 1);
    EXPECT_EQ(server->Counters().handshakeTimeouts, 20u);
    EXPECT_EQ(server->SocketCount(), 1u);
    EXPECT_TRUE(connected.size() == 1 && disconnected.empty());
}

// The server closes a socket whose peer neither reads nor answers the
// close: the owner hears of it at once, the descriptor goes at the timeout.
TEST_F(WebSocketLoopback, ACloseThePeerNeverAnswersStillFinishes) {
    Restart({.closeSeconds = 0.3});
    RawPeer mute(server->Port());
    mute.SendUpgrade();
    ASSERT_TRUE(RunUntil([&] { return connected.size() == 1 && mute.Upgraded(); }));
    server->Close(connected[0]);
    // Checked before the loop turns again: Close itself reports the disconnect and drops the
    // connection from the count, while SocketCount keeps the descriptor until the timeout.
    EXPECT_EQ(disconnected.size(), 1u);
    EXPECT_EQ(server->ConnectionCount(), 0u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil([&] { return server->SocketCount() == 0; }));
    EXPECT_GE(Since(start), 0.25);
    EXPECT_TRUE(RunUntil([&] { return mute.HungUp(); }));
    EXPECT_EQ(server->Counters().closeTimeouts, 1u);
    EXPECT_EQ(disconnected.size(), 1u) << "one disconnect per connection";
}

// Frames for a peer that does not read pile up only to the queue limit;
// then the socket is cut off (from the loop, never inside Send).
TEST_F(WebSocketLoopback, APeerThatDoesNotReadIsCutOffWhenItsQueueFills) {
    Restart({.maxQueuedBytes = 64 * 1024});
    RawPeer deaf(server->Port());
    deaf.SendUpgrade();
    ASSERT_TRUE(RunUntil([&] { return connected.size() == 1 && deaf.Upgraded(); }));
    // 20 * 16 KiB = 320 KiB, five times the queue limit, with no loop turn in between. The owner
    // must still have heard nothing right after the last Send.
    for (int i = 0; i < 20; ++i)
        server->Send(connected[0], Bytes(16 * 1024, 1));
    EXPECT_TRUE(disconnected.empty());
    ASSERT_TRUE(RunUntil([&] { return disconnected.size() == 1 && server->SocketCount() == 0; }));
    EXPECT_EQ(server->Counters().slowReaders, 1u);
}

// Sockets over the per-address cap or the total cap are closed at accept;
// another address still connects, and a freed socket makes room again.
TEST_F(WebSocketLoopback, SocketsOverTheCapsAreRefusedWhileOthersConnect) {
    Restart({.maxConnections = 5, .maxPerAddress = 3});
    std::vector<std::unique_ptr<RawPeer>> peers;
    auto add = [&](const char* from) {
        peers.push_back(std::make_unique<RawPeer>(server->Port(), from));
        peers.back()->SendUpgrade();
        // The pointer stays valid while the vector grows, since only the owning pointers move.
        return peers.back().get();
    };
    for (int i = 0; i < 3; ++i)
        add("127.0.0.1");
    auto* overAddress = add("127.0.0.1");
    auto* other = add("127.0.0.2");
    add("127.0.0.2");
    auto* overTotal = add("127.0.0.3");
    ASSERT_TRUE(RunUntil([&] { return connected.size() == 5; }));
    ASSERT_TRUE(RunUntil([&] { return overAddress->HungUp() && overTotal->HungUp(); }));
    EXPECT_TRUE(other->Upgraded());
    EXPECT_EQ(server->Counters().refusedOverCap, 2u);

    peers[0]->Hangup();
    ASSERT_TRUE(RunUntil([&] { return disconnected.size() == 1 && server->SocketCount() == 4; }));
    auto* again = add("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return again->Upgraded(); }));
    // The list counts connections ever made: five at first and one more after the hangup.
    EXPECT_EQ(connected.size(), 6u);
}

// The sanitizers' own checks open pipes: without descriptors they fail a
// process before it can report.
using vexor::testing::kSanitized;

// Out of descriptors, the accept loop waits instead of spinning, and
// accepts again once descriptors are freed. In a child process: it lowers
// its own descriptor limit.
TEST(WebSocketAccept, OutOfDescriptorsBacksOffAndRecovers) {
    if (kSanitized)
        GTEST_SKIP() << "needs a build without sanitizers";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, so the copied test runner never continues in it. Codes
    // 10, 11 and 12 tell which step failed.
    if (child == 0) {
        NetworkLoop loop;
        auto server = WebSocketServer::Create(loop, {});
        std::string error;
        if (!server->Listen("127.0.0.1", 0, "/ws", error))
            ::_exit(10);
        // Lowered only after Listen, so that the loop and the listener already have their
        // descriptors. The dup calls below then use up what is left under 64.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> spare;
        for (int fd; (fd = ::dup(0)) >= 0;)
            spare.push_back(fd);
        // Sent only once descriptors have run out, so the parent's peers cannot arrive early and
        // be accepted. The kernel completes their connects without an accept.
        const std::uint16_t port = server->Port();
        if (::write(report[1], &port, sizeof port) != sizeof port)
            ::_exit(11);
        // Peers wait in the backlog while every accept fails.
        loop.RunFor(0.2);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        loop.RunFor(1.0);
        ::getrusage(RUSAGE_SELF, &after);
        auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec +
                   (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        const double busy = cpu(after) - cpu(before);
        // Taken before any descriptor is freed; afterwards the socket count would no longer show
        // the starved state.
        const bool starved = server->SocketCount() == 0 && server->Counters().acceptBackoffs > 0;
        for (int i = 0; i < 4; ++i)
            ::close(spare[spare.size() - 1 - i]);
        for (int i = 0; i < 300 && server->SocketCount() < 2; ++i)
            loop.RunFor(0.01);
        // Three doubles go out in one small pipe write, which arrives whole, so the parent's
        // single read gets them together.
        const double figures[] = {busy, starved ? 1.0 : 0.0,
                                  static_cast<double>(server->SocketCount())};
        ::_exit(::write(report[1], figures, sizeof figures) == sizeof figures ? 0 : 12);
    }
    ::close(report[1]);
    std::uint16_t port = 0;
    // The parent has closed its write end, so if the child dies early this read returns 0 and
    // fails the test instead of hanging.
    ASSERT_EQ(::read(report[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    RawPeer first(port), second(port);
    double figures[3] = {};
    ASSERT_EQ(::read(report[0], figures, sizeof figures), static_cast<ssize_t>(sizeof figures));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A loop that spun on the failing accept would use close to a full CPU second here.
    EXPECT_LT(figures[0], 0.1) << "CPU seconds over one starved second";
    EXPECT_EQ(figures[1], 1.0) << "nothing accepted while out of descriptors";
    EXPECT_EQ(figures[2], 2.0) << "both peers accepted once descriptors were freed";
}

TEST(WebSocketUrl, Parsing) {
    // Accepted URLs lose the brackets of an IPv6 host and get "/" for a missing path. A missing
    // port, an empty host, a port above 65535 or with a letter in it, and another scheme are
    // refused; what the parts hold then is not checked.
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

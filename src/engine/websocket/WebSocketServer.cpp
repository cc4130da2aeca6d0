/*
 * Accepts WebSocket connections on one listening socket and reports them to an owner by id. Accept
 * rearms itself after each result; Admit applies the caps, registers a Session and starts it; the
 * Session checks the upgrade request, then calls back through Opened, Message and Disconnected.
 * Released comes last, when the descriptor is closed, and drops the session from the tables. The
 * server holds sessions through _sessions, pending handlers keep them alive too, and a session's
 * plain pointer to the server is cleared by Stop or by Finish.
 */
#include "engine/websocket/WebSocketServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <unordered_map>
#include <vector>

#include "common/Log.h"
#include "engine/websocket/NetworkLoopImpl.h"

namespace vexor::engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* kTag = "websocket";

// Waits between accepts while the process is out of descriptors: short
// enough to pick up freed ones soon, long enough not to burn a core.
constexpr auto kFirstBackoff = std::chrono::milliseconds(50);
constexpr auto kLastBackoff = std::chrono::milliseconds(1000);

// A negative limit counts as zero, so its deadline falls due at once.
std::chrono::steady_clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
}

// The accept failures that pass once something is freed; others are one
// peer's trouble (a reset before accept) and the next accept may succeed.
bool OutOfResources(const beast::error_code& ec) {
    return ec == asio::error::no_descriptors || ec.value() == ENFILE ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

class BeastServer;

// One accepted connection: reads the upgrade request, checks the path, then
// reads frames until either side closes. The socket stays counted by the
// server until its descriptor is closed (Finish), which a timer guarantees
// for the handshake and for the close.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, BeastServer& server, WebSocketServer::ConnectionId id,
            std::string address, const WebSocketServerLimits& limits)
        : _ws(std::move(socket)),
          _timer(_ws.get_executor()),
          _server(&server),
          _id(id),
          _address(std::move(address)),
          _limits(limits) {
        _ws.binary(true);
        _ws.read_message_max(limits.maxFrame);
    }

    void Start(const std::string& path);
    void Send(std::span<const std::uint8_t> bytes);
    void Close();
    // The server is going away: never call back into it.
    void Detach() { _server = nullptr; }
    const std::string& Address() const { return _address; }

  private:
    void ReadNext();
    void WriteNext();
    void Finish();
    void Disconnect();
    // Finish after `seconds` unless the socket is finished before.
    void Deadline(double seconds, std::uint64_t WebSocketServerCounters::*counter);

    // Declared before _timer, whose initializer takes its executor from here.
    websocket::stream<tcp::socket> _ws;
    asio::steady_timer _timer;
    // Null once the server has stopped or the session has finished; check it before each use.
    BeastServer* _server;
    WebSocketServer::ConnectionId _id;
    std::string _address;
    WebSocketServerLimits _limits;  // a copy: a closing session may outlive the server
    // _open spans the time from the accepted upgrade to the first sign of the end; _closing marks
    // a close handshake begun here, and _finished that Finish has run.
    bool _open = false;
    bool _closing = false;
    bool _overflowed = false;
    bool _finished = false;
    beast::flat_buffer _buffer;
    http::request<http::string_body> _request;
    std::deque<std::vector<std::uint8_t>> _outbox;
    // The bytes held in _outbox, the frame being written included.
    std::size_t _queuedBytes = 0;
};

class BeastServer final : public WebSocketServer {
  public:
    BeastServer(asio::io_context& io, Callbacks callbacks, WebSocketServerLimits limits)
        : _acceptor(io), _backoff(io), _callbacks(std::move(callbacks)), _limits(limits) {}

    ~BeastServer() override { Stop(); }

    bool Listen(std::string_view address, std::uint16_t port, std::string path,
                std::string& error) override {
        beast::error_code ec;
        // Takes a numeric address only; a host name is refused here.
        const auto ip = asio::ip::make_address(std::string(address), ec);
        if (ec) {
            error = "bad address " + std::string(address);
            return false;
        }
        const tcp::endpoint endpoint(ip, port);
        _acceptor.open(endpoint.protocol(), ec);
        KeepFromChildren(_acceptor);
        // Each step runs only if those before it succeeded, so `ec` holds the first failure when
        // it is tested at the end. The option has to be set before bind to have an effect.
        if (!ec)
            _acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            _acceptor.bind(endpoint, ec);
        if (!ec)
            _acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error = "listen on " + std::string(address) + ":" + std::to_string(port) + ": " +
                    ec.message();
            beast::error_code ignored;
            _acceptor.close(ignored);
            return false;
        }
        _path = std::move(path);
        Accept();
        return true;
    }

    // After listening on port 0 this gives the port the system picked; without a bound acceptor it
    // is 0.
    std::uint16_t Port() const override {
        beast::error_code ec;
        const auto ep = _acceptor.local_endpoint(ec);
        return ec ? 0 : ep.port();
    }

    void Send(ConnectionId id, std::span<const std::uint8_t> bytes) override {
        if (auto it = _sessions.find(id); it != _sessions.end())
            it->second->Send(bytes);
    }

    void Close(ConnectionId id) override {
        // Keep the session alive while it unregisters itself.
        if (auto it = _sessions.find(id); it != _sessions.end())
            std::shared_ptr(it->second)->Close();
    }

    // Counts upgraded connections, while SocketCount also includes those still in a handshake,
    // either opening or closing.
    std::size_t ConnectionCount() const override { return _open; }
    std::size_t SocketCount() const override { return _sessions.size(); }
    const WebSocketServerCounters& Counters() const override { return _counters; }

    // Sessions are detached before they are closed, so their end no longer reaches onDisconnect or
    // the tables, which are emptied here. An open session lives on through its handlers until its
    // close handshake or its deadline ends. A second call, as from the destructor, finds nothing
    // left.
    void Stop() override {
        beast::error_code ignored;
        _acceptor.close(ignored);
        _backoff.cancel();
        auto sessions = std::move(_sessions);
        _sessions.clear();
        _perAddress.clear();
        for (auto& [id, session] : sessions) {
            session->Detach();
            session->Close();
        }
        _open = 0;
    }

    // Session events.
    void Opened(ConnectionId id) {
        ++_open;
        if (_callbacks.onConnect)
            _callbacks.onConnect(id, _sessions.at(id)->Address());
    }
    void Message(ConnectionId id, std::span<const std::uint8_t> bytes) {
        if (_callbacks.onMessage)
            _callbacks.onMessage(id, bytes);
    }
    // An open socket is gone for the owner; its descriptor may live on
    // for the close handshake.
    void Disconnected(ConnectionId id) {
        --_open;
        if (_callbacks.onDisconnect)
            _callbacks.onDisconnect(id);
    }
    // The descriptor is closed.
    void Released(ConnectionId id) {
        auto it = _sessions.find(id);
        if (it == _sessions.end())
            return;
        // The address is read from the session, so the count must be settled before the erase
        // below. An entry at zero is removed to keep the table to addresses with registered
        // sockets.
        if (auto count = _perAddress.find(it->second->Address()); count != _perAddress.end()) {
            if (--count->second == 0)
                _perAddress.erase(count);
        }
        _sessions.erase(it);
    }
    void Count(std::uint64_t WebSocketServerCounters::*counter) { ++(_counters.*counter); }

  private:
    void Accept() {
        _acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !_acceptor.is_open())
                return;
            if (OutOfResources(ec))
                return BackOff(ec);
            _nextBackoff = kFirstBackoff;
            if (!ec)
                Admit(std::move(socket));
            Accept();
        });
    }

    // Accepting again at once would fail again at once: wait, growing the
    // wait while the shortage lasts.
    void BackOff(const beast::error_code& ec) {
        // The wait still being the first one marks the start of a shortage, so a long shortage is
        // logged once. Waits run 50, 100, 200, 400, 800 and then 1000 ms.
        if (_nextBackoff == kFirstBackoff)
            Log::Warning(kTag, "accept failed (", ec.message(), "); pausing accepts");
        ++_counters.acceptBackoffs;
        _backoff.expires_after(_nextBackoff);
        _nextBackoff =
            std::min(_nextBackoff * 2, std::chrono::steady_clock::duration(kLastBackoff));
        _backoff.async_wait([this](beast::error_code waited) {
            if (!waited && _acceptor.is_open())
                Accept();
        });
    }

    void Admit(tcp::socket socket) {
        beast::error_code ec;
        const auto remote = socket.remote_endpoint(ec);
        auto address = ec ? std::string("?") : remote.address().to_string();
        // Creates an entry at zero for a new address; a refusal must erase it again, or each
        // refused address would stay in the table.
        auto& count = _perAddress[address];
        // Sessions still shaking hands or closing count against both caps. With maxPerAddress at
        // 2, a third socket is refused until one of the two is released.
        if (ec || _sessions.size() >= _limits.maxConnections || count >= _limits.maxPerAddress) {
            if (count == 0)
                _perAddress.erase(address);
            ++_counters.refusedOverCap;
            socket.close(ec);
            return;
        }
        ++count;
        PrepareStream(socket);
        const auto id = _nextId++;
        auto session =
            std::make_shared<Session>(std::move(socket), *this, id, std::move(address), _limits);
        // Registered before Start, so that Opened and Released find the id.
        _sessions.emplace(id, session);
        session->Start(_path);
    }

    tcp::acceptor _acceptor;
    asio::steady_timer _backoff;
    std::chrono::steady_clock::duration _nextBackoff = kFirstBackoff;
    Callbacks _callbacks;
    WebSocketServerLimits _limits;
    std::string _path;
    ConnectionId _nextId = 1;
    std::size_t _open = 0;
    std::unordered_map<ConnectionId, std::shared_ptr<Session>> _sessions;
    std::unordered_map<std::string, std::size_t> _perAddress;
    WebSocketServerCounters _counters;
};

void Session::Start(const std::string& path) {
    // Covers the request, the upgrade and the not-found answer alike; only an accepted upgrade or
    // Finish stops it.
    Deadline(_limits.handshakeSeconds, &WebSocketServerCounters::handshakeTimeouts);
    http::async_read(
        _ws.next_layer(), _buffer, _request,
        [self = shared_from_this(), path](beast::error_code ec, std::size_t) {
            if (ec || !self->_server)
                return self->Finish();
            // The target must equal the path exactly: "/ws?a=1" does not match "/ws".
            if (!websocket::is_upgrade(self->_request) || self->_request.target() != path) {
                // Not ours: answer plainly and hang up.
                auto response = std::make_shared<http::response<http::string_body>>(
                    http::status::not_found, self->_request.version());
                response->body() = "not found\n";
                response->prepare_payload();
                http::async_write(
                    self->_ws.next_layer(), *response,
                    [self, response](beast::error_code, std::size_t) { self->Finish(); });
                return;
            }
            self->_ws.async_accept(self->_request, [self](beast::error_code ec) {
                if (ec || !self->_server)
                    return self->Finish();
                self->_timer.cancel();
                self->_open = true;
                self->_server->Opened(self->_id);
                self->ReadNext();
            });
        });
}

// `counter` names the tally to raise if time runs out. Setting the timer anew cancels the wait
// before, and a cancelled wait arrives with an error and does nothing.
void Session::Deadline(double seconds, std::uint64_t WebSocketServerCounters::*counter) {
    _timer.expires_after(Seconds(seconds));
    _timer.async_wait([self = shared_from_this(), counter](beast::error_code ec) {
        if (ec || self->_finished)
            return;
        if (self->_server)
            self->_server->Count(counter);
        self->Finish();
    });
}

void Session::Send(std::span<const std::uint8_t> bytes) {
    if (!_open)
        return;
    // Frames sent between the overflow and the posted Finish are dropped, and the slow reader is
    // counted once.
    if (_overflowed)
        return;
    // With a limit of 100 and 60 bytes queued, a 40 byte frame still fits and a 41 byte one cuts
    // the connection.
    if (_queuedBytes + bytes.size() > _limits.maxQueuedBytes) {
        // Cut off from the loop, not here: the owner may be walking its
        // connections while it sends.
        _overflowed = true;
        if (_server)
            _server->Count(&WebSocketServerCounters::slowReaders);
        asio::post(_ws.get_executor(), [self = shared_from_this()] { self->Finish(); });
        return;
    }
    _queuedBytes += bytes.size();
    _outbox.emplace_back(bytes.begin(), bytes.end());
    if (_outbox.size() == 1)
        WriteNext();
}

void Session::ReadNext() {
    // Drops the message the owner has been handed, so its span is valid only during onMessage.
    _buffer.consume(_buffer.size());
    _ws.async_read(_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec || !self->_server)
            return self->Finish();
        if (!self->_open)
            return self->ReadNext();  // closing: read on until the peer's close arrives
        const auto data = self->_buffer.cdata();
        self->_server->Message(self->_id,
                               {static_cast<const std::uint8_t*>(data.data()), data.size()});
        self->ReadNext();
    });
}

void Session::WriteNext() {
    _ws.async_write(asio::buffer(_outbox.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec)
                            return self->Finish();
                        // The running write reads from the front frame, so it is taken off, and
                        // its bytes given back, only now.
                        self->_queuedBytes -= self->_outbox.front().size();
                        self->_outbox.pop_front();
                        if (!self->_outbox.empty() && !self->_finished)
                            self->WriteNext();
                    });
}

void Session::Close() {
    if (_finished || _closing)
        return;
    // Before the upgrade there is no WebSocket to close politely, so the descriptor goes at once.
    if (!_open)
        return Finish();
    _closing = true;
    // The owner is told now, while the descriptor waits for the peer's close or the deadline.
    // _closing is set earlier so that a Close from within onDisconnect returns at the guard.
    Disconnect();
    Deadline(_limits.closeSeconds, &WebSocketServerCounters::closeTimeouts);
    _ws.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) { self->Finish(); });
}

// The owner hears of an open socket's end once, at its first sign.
void Session::Disconnect() {
    if (!_open)
        return;
    _open = false;
    if (_server)
        _server->Disconnected(_id);
}

void Session::Finish() {
    if (_finished)
        return;
    // Set first, so that an owner's Close from onDisconnect, raised by the steps below, returns at
    // once.
    _finished = true;
    _timer.cancel();
    beast::error_code ignored;
    _ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    _ws.next_layer().close(ignored);
    Disconnect();
    // Read after Disconnect, as an owner that calls Stop from onDisconnect detaches this session.
    // Released drops the table's pointer to the session, so callers must hold one of their own.
    auto server = _server;
    _server = nullptr;
    if (server)
        server->Released(_id);
}

}  // namespace

std::unique_ptr<WebSocketServer> WebSocketServer::Create(NetworkLoop& loop, Callbacks callbacks,
                                                         WebSocketServerLimits limits) {
    return std::make_unique<BeastServer>(loop.impl().io, std::move(callbacks), limits);
}

}  // namespace vexor::engine

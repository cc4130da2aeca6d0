/*
 * Runs client WebSocket connections on an Asio context that moves only when Poll or RunFor is
 * called. Open parses the url, then resolve, connect and handshake follow one another, each
 * started by the handler of the one before. Once open, ReadNext rearms itself after each message
 * and WriteNext sends the outbox one frame at a time. The handlers hold a shared pointer to their
 * socket, and those of the chain check _state before going on, so a Close in between ends it.
 */
#include "engine/websocket/WebSocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <vector>

#include "engine/websocket/NetworkLoopImpl.h"

namespace vexor::engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

NetworkLoop::NetworkLoop() : _impl(std::make_unique<Impl>()) {}
NetworkLoop::~NetworkLoop() = default;

std::size_t NetworkLoop::Poll() {
    auto& io = _impl->io;
    // A context that ran out of work is stopped and would return at once, without running new
    // handlers, until restarted.
    if (io.stopped())
        io.restart();
    return io.poll();
}

// Returns before the time is up if the context runs out of work.
std::size_t NetworkLoop::RunFor(double seconds) {
    auto& io = _impl->io;
    if (io.stopped())
        io.restart();
    return io.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
}

bool ParseWebSocketUrl(std::string_view url, WebSocketUrl& out) {
    constexpr std::string_view scheme = "ws://";
    if (!url.starts_with(scheme))
        return false;
    url.remove_prefix(scheme.size());
    const auto slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    // "[::1]:80" or "host:80"
    std::size_t colon;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        out.host = std::string(authority.substr(1, close - 1));
        colon = close + 1;
        if (colon < authority.size() && authority[colon] != ':')
            return false;
    } else {
        // The last colon splits host from port; without one the whole authority becomes the host
        // and the check below turns it down.
        colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
    }
    if (colon == std::string_view::npos || colon + 1 >= authority.size())
        return false;
    out.port = std::string(authority.substr(colon + 1));
    if (out.host.empty())
        return false;
    for (char c : out.port)
        if (c < '0' || c > '9')
            return false;
    // The length is tested first, so std::stoi sees at most 99999 and cannot overflow.
    return out.port.size() <= 5 && std::stoi(out.port) <= 65535;
}

namespace {

class BeastWebSocket final : public WebSocket, public std::enable_shared_from_this<BeastWebSocket> {
  public:
    BeastWebSocket(asio::io_context& io, std::string url, Callbacks callbacks, std::size_t maxFrame)
        : _resolver(io), _ws(io), _url(std::move(url)), _callbacks(std::move(callbacks)) {
        _ws.binary(true);
        _ws.read_message_max(maxFrame);
    }

    void Open() override {
        if (_state != State::Idle)
            return;
        _state = State::Opening;
        if (!ParseWebSocketUrl(_url, _parts)) {
            // Posted so that onError comes from the loop and not from inside Open; a Close made
            // before then keeps it silent.
            Post([](BeastWebSocket& self) { self.Fail("malformed url " + self._url); });
            return;
        }
        _resolver.async_resolve(
            _parts.host, _parts.port,
            [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                // A Close cancels the lookup, which may then end here with an error that Fail
                // ignores because the state is already Closed.
                if (ec)
                    return self->Fail("resolve: " + ec.message());
                self->OnResolved(results);
            });
    }

    void Send(std::span<const std::uint8_t> bytes) override {
        if (_state != State::Open)
            return;
        _outbox.emplace_back(bytes.begin(), bytes.end());
        // The front frame stays queued until its write completes, so a size of 1 means no write is
        // running. A stream takes only one write at a time, and growing a deque at the back leaves
        // the front frame's bytes in place.
        if (_outbox.size() == 1)
            WriteNext();
    }

    void Close() override {
        if (_state == State::Closed || _state == State::Closing)
            return;
        const bool wasOpen = _state == State::Open;
        _state = State::Closing;
        // Handlers may still run after this; with the callbacks gone they have nothing to report
        // to.
        _callbacks = {};
        _resolver.cancel();
        // An open socket performs the closing handshake and shuts down when it ends; one that is
        // idle or still opening has no handshake to make and closes its descriptor now.
        if (wasOpen) {
            _ws.async_close(websocket::close_code::normal,
                            [self = shared_from_this()](beast::error_code) { self->Shutdown(); });
        } else {
            Shutdown();
        }
    }

    State GetState() const override { return _state; }
    const std::string& Url() const override { return _url; }

  private:
    template <typename F>
    void Post(F f) {
        asio::post(_ws.get_executor(), [self = shared_from_this(), f]() { f(*self); });
    }

    void OnResolved(const tcp::resolver::results_type& results) {
        if (_state != State::Opening)
            return;
        asio::async_connect(
            beast::get_lowest_layer(_ws), results,
            [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                if (self->_state != State::Opening)
                    return;
                if (ec)
                    return self->Fail("connect: " + ec.message());
                PrepareStream(beast::get_lowest_layer(self->_ws));
                self->Handshake();
            });
    }

    void Handshake() {
        _ws.async_handshake(_parts.host + ":" + _parts.port, _parts.path,
                            [self = shared_from_this()](beast::error_code ec) {
                                if (self->_state != State::Opening)
                                    return;
                                if (ec)
                                    return self->Fail("handshake: " + ec.message());
                                self->_state = State::Open;
                                if (self->_callbacks.onOpen)
                                    self->_callbacks.onOpen(*self);
                                // onOpen may have closed the socket, so ReadNext checks the state
                                // again.
                                self->ReadNext();
                            });
    }

    void ReadNext() {
        if (_state != State::Open)
            return;
        _ws.async_read(_readBuffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (self->_state != State::Open)
                return;
            // The peer's close is an orderly end, reported through onClose and not as an error.
            if (ec == websocket::error::closed) {
                self->_state = State::Closed;
                const auto& reason = self->_ws.reason();
                if (self->_callbacks.onClose)
                    self->_callbacks.onClose(
                        *self, reason.code,
                        std::string_view(reason.reason.data(), reason.reason.size()));
                return;
            }
            if (ec)
                return self->Fail("read: " + ec.message());
            const auto data = self->_readBuffer.cdata();
            const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()),
                                                      data.size());
            if (self->_callbacks.onMessage)
                self->_callbacks.onMessage(*self, bytes);
            // The span given to onMessage points into this buffer, so a callback that wants to
            // keep the message must copy it before returning.
            self->_readBuffer.consume(self->_readBuffer.size());
            self->ReadNext();
        });
    }

    void WriteNext() {
        _ws.async_write(asio::buffer(_outbox.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (self->_state != State::Open)
                                return;
                            if (ec)
                                return self->Fail("write: " + ec.message());
                            self->_outbox.pop_front();
                            if (!self->_outbox.empty())
                                self->WriteNext();
                        });
    }

    // Reports at most one error: the state turns Closed before the callback runs, and later
    // failures return at the guard.
    void Fail(const std::string& what) {
        if (_state == State::Closed || _state == State::Closing)
            return;
        _state = State::Closed;
        Shutdown();
        if (_callbacks.onError)
            _callbacks.onError(*this, what);
    }

    // Closing the descriptor makes pending operations finish with an error, which releases the
    // pointers their handlers hold.
    void Shutdown() {
        _state = State::Closed;
        _outbox.clear();
        beast::error_code ignored;
        beast::get_lowest_layer(_ws).close(ignored);
    }

    tcp::resolver _resolver;
    websocket::stream<tcp::socket> _ws;
    std::string _url;
    WebSocketUrl _parts;
    Callbacks _callbacks;
    State _state = State::Idle;
    beast::flat_buffer _readBuffer;
    std::deque<std::vector<std::uint8_t>> _outbox;
};

}  // namespace

std::shared_ptr<WebSocket> WebSocket::Create(NetworkLoop& loop, std::string url,
                                             Callbacks callbacks, std::size_t maxFrame) {
    return std::make_shared<BeastWebSocket>(loop.impl().io, std::move(url), std::move(callbacks),
                                            maxFrame);
}

}  // namespace vexor::engine

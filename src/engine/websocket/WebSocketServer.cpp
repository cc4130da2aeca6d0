#include "engine/websocket/WebSocketServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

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

class BeastServer;

// One accepted connection: reads the upgrade request, checks the path, then
// reads frames until either side closes.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, BeastServer& server, WebSocketServer::ConnectionId id,
            std::size_t maxFrame)
        : _ws(std::move(socket)), _server(&server), _id(id) {
        _ws.binary(true);
        _ws.read_message_max(maxFrame);
    }

    void Start(const std::string& path);
    void Send(std::span<const std::uint8_t> bytes) {
        if (!_open)
            return;
        _outbox.emplace_back(bytes.begin(), bytes.end());
        if (_outbox.size() == 1)
            WriteNext();
    }
    void Close();
    // The server is going away: never call back into it.
    void Detach() { _server = nullptr; }
    std::string Remote() const {
        beast::error_code ec;
        const auto ep = _ws.next_layer().remote_endpoint(ec);
        return ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    }

  private:
    void ReadNext();
    void WriteNext();
    void Finish();

    websocket::stream<tcp::socket> _ws;
    BeastServer* _server;
    WebSocketServer::ConnectionId _id;
    bool _open = false;
    bool _finished = false;
    beast::flat_buffer _buffer;
    http::request<http::string_body> _request;
    std::deque<std::vector<std::uint8_t>> _outbox;
};

class BeastServer final : public WebSocketServer {
  public:
    BeastServer(asio::io_context& io, Callbacks callbacks, std::size_t maxFrame)
        : _acceptor(io), _callbacks(std::move(callbacks)), _maxFrame(maxFrame) {}

    ~BeastServer() override { Stop(); }

    bool Listen(std::string_view address, std::uint16_t port, std::string path,
                std::string& error) override {
        beast::error_code ec;
        const auto ip = asio::ip::make_address(std::string(address), ec);
        if (ec) {
            error = "bad address " + std::string(address);
            return false;
        }
        const tcp::endpoint endpoint(ip, port);
        _acceptor.open(endpoint.protocol(), ec);
        KeepFromChildren(_acceptor);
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

    std::size_t ConnectionCount() const override { return _open; }

    void Stop() override {
        beast::error_code ignored;
        _acceptor.close(ignored);
        auto sessions = std::move(_sessions);
        _sessions.clear();
        for (auto& [id, session] : sessions) {
            session->Detach();
            session->Close();
        }
        _open = 0;
    }

    // Session events.
    void Opened(ConnectionId id, const std::string& remote) {
        ++_open;
        if (_callbacks.onConnect)
            _callbacks.onConnect(id, remote);
    }
    void Message(ConnectionId id, std::span<const std::uint8_t> bytes) {
        if (_callbacks.onMessage)
            _callbacks.onMessage(id, bytes);
    }
    void Finished(ConnectionId id, bool wasOpen) {
        _sessions.erase(id);
        if (!wasOpen)
            return;
        --_open;
        if (_callbacks.onDisconnect)
            _callbacks.onDisconnect(id);
    }

  private:
    void Accept() {
        _acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !_acceptor.is_open())
                return;
            if (!ec) {
                PrepareStream(socket);
                const auto id = _nextId++;
                auto session = std::make_shared<Session>(std::move(socket), *this, id, _maxFrame);
                _sessions.emplace(id, session);
                session->Start(_path);
            }
            Accept();
        });
    }

    tcp::acceptor _acceptor;
    Callbacks _callbacks;
    std::size_t _maxFrame;
    std::string _path;
    ConnectionId _nextId = 1;
    std::size_t _open = 0;
    std::unordered_map<ConnectionId, std::shared_ptr<Session>> _sessions;
};

void Session::Start(const std::string& path) {
    http::async_read(
        _ws.next_layer(), _buffer, _request,
        [self = shared_from_this(), path](beast::error_code ec, std::size_t) {
            if (ec || !self->_server)
                return self->Finish();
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
                self->_open = true;
                self->_server->Opened(self->_id, self->Remote());
                self->ReadNext();
            });
        });
}

void Session::ReadNext() {
    _buffer.consume(_buffer.size());
    _ws.async_read(_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec || !self->_server)
            return self->Finish();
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
                        self->_outbox.pop_front();
                        if (!self->_outbox.empty())
                            self->WriteNext();
                    });
}

void Session::Close() {
    if (_finished)
        return;
    if (_open) {
        _open = false;
        auto server = _server;
        _server = nullptr;
        if (server)
            server->Finished(_id, true);
        _ws.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) { self->Finish(); });
        return;
    }
    Finish();
}

void Session::Finish() {
    if (_finished)
        return;
    _finished = true;
    beast::error_code ignored;
    _ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    _ws.next_layer().close(ignored);
    auto server = _server;
    _server = nullptr;
    if (server)
        server->Finished(_id, _open);
    _open = false;
}

}  // namespace

std::unique_ptr<WebSocketServer> WebSocketServer::Create(NetworkLoop& loop, Callbacks callbacks,
                                                         std::size_t maxFrame) {
    return std::make_unique<BeastServer>(loop.impl().io, std::move(callbacks), maxFrame);
}

}  // namespace vexor::engine

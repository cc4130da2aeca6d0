/*
 * Accepts TCP connections on a loopback port and reads each upgrade request, but answers only when
 * Release is called. All work runs as handlers on one io_context and moves forward only during
 * Poll, so a test decides exactly when something happens. A connection passes from upgradeRead to
 * open to ended, and Release belongs after the first of these.
 */
#pragma once

// A WebSocket server that accepts connections but holds each upgrade until
// the test releases it, for sockets that open late.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexor::net::router::testing {

class HeldHandshakeServer {
  public:
    struct Connection {
        explicit Connection(boost::asio::ip::tcp::socket socket) : ws(std::move(socket)) {}
        boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws;
        boost::beast::flat_buffer buffer;
        boost::beast::http::request<boost::beast::http::string_body> request;
        bool upgradeRead = false;
        bool open = false;
        bool ended = false;  // the client closed or dropped it after it opened
        int framesReceived = 0;
    };

    // First: the connections and the acceptor go before it does.
    boost::asio::io_context io;

    // Port 0 lets the system pick a free port, which Port then reports.
    HeldHandshakeServer() : _acceptor(io, {boost::asio::ip::address_v4::loopback(), 0}) {
        Accept();
    }

    std::uint16_t Port() const { return _acceptor.local_endpoint().port(); }
    // Runs the handlers that are ready and returns without waiting. The restart clears a stopped
    // state left by an earlier poll, in which poll would run nothing.
    void Poll() {
        io.restart();
        io.poll();
    }

    // Upgrade requests read and waiting, in arrival order.
    std::vector<std::shared_ptr<Connection>> connections;

    // The handlers hold a plain reference, so the connection must stay alive, as it does in the
    // list, until they have run.
    void Release(Connection& connection) {
        // The request was already taken off the socket, so it is passed in; otherwise the stream
        // would wait for a second one.
        connection.ws.async_accept(connection.request, [&connection](boost::beast::error_code ec) {
            if (ec)
                return;
            connection.open = true;
            Read(connection);
        });
    }

  private:
    void Accept() {
        _acceptor.async_accept(
            [this](boost::beast::error_code ec, boost::asio::ip::tcp::socket socket) {
                if (ec)
                    return;
                auto connection = std::make_shared<Connection>(std::move(socket));
                // Listed as soon as TCP connects, so an entry may still have upgradeRead false.
                connections.push_back(connection);
                boost::beast::http::async_read(
                    connection->ws.next_layer(), connection->buffer, connection->request,
                    [connection](boost::beast::error_code readError, std::size_t) {
                        connection->upgradeRead = !readError;
                    });
                // Each accept takes one connection, so it is started again here; after an error no
                // more are accepted.
                Accept();
            });
    }

    static void Read(Connection& connection) {
        // A read appends to the buffer, so frames would pile up without this.
        connection.buffer.clear();
        connection.ws.async_read(connection.buffer,
                                 [&connection](boost::beast::error_code ec, std::size_t) {
                                     if (ec) {
                                         connection.ended = true;
                                         return;
                                     }
                                     ++connection.framesReceived;
                                     Read(connection);
                                 });
    }

    boost::asio::ip::tcp::acceptor _acceptor;
};

}  // namespace vexor::net::router::testing

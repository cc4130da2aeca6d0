#pragma once

// Private to the engine's network adapters: the Asio context behind NetworkLoop.
#include <fcntl.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "engine/websocket/WebSocket.h"

namespace vexor::engine {

struct NetworkLoop::Impl {
    boost::asio::io_context io;
};

// Our descriptors stay ours: a child process must not hold a listening
// socket open after we close it.
template <typename Socket>
void KeepFromChildren(Socket& socket) {
    if (socket.is_open())
        ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
}

// Small request/answer frames: send at once rather than wait for an ACK.
inline void PrepareStream(boost::asio::ip::tcp::socket& socket) {
    KeepFromChildren(socket);
    boost::system::error_code ignored;
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

}  // namespace vexor::engine

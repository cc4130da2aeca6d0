#pragma once

// Private to the engine's network adapters: the Asio context behind NetworkLoop.
#include <boost/asio/io_context.hpp>

#include "engine/WebSocket.h"

namespace vexor::engine {

struct NetworkLoop::Impl {
    boost::asio::io_context io;
};

}  // namespace vexor::engine

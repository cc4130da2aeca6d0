#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/websocket/WebSocket.h"

namespace vexor::engine {

// A WebSocket server for binary frames on one path, driven by a NetworkLoop
// (callbacks only fire from the loop's Poll/RunFor). Connections are named
// by ids that are never reused.
class WebSocketServer {
  public:
    using ConnectionId = std::uint64_t;

    struct Callbacks {
        std::function<void(ConnectionId, std::string_view remoteAddress)> onConnect;
        std::function<void(ConnectionId, std::span<const std::uint8_t>)> onMessage;
        // Fires once per connection that fired onConnect, whoever closed it
        // (but not for those Stop() closes).
        std::function<void(ConnectionId)> onDisconnect;
    };

    static std::unique_ptr<WebSocketServer> Create(NetworkLoop& loop, Callbacks callbacks,
                                                   std::size_t maxFrame = 64 * 1024);
    virtual ~WebSocketServer() = default;

    // Binds and starts accepting. Port 0 picks a free port (see Port()).
    // Upgrades on any other path than `path` are refused with 404.
    virtual bool Listen(std::string_view address, std::uint16_t port, std::string path,
                        std::string& error) = 0;
    virtual std::uint16_t Port() const = 0;
    virtual void Send(ConnectionId id, std::span<const std::uint8_t> bytes) = 0;
    virtual void Close(ConnectionId id) = 0;
    virtual std::size_t ConnectionCount() const = 0;
    // Stops accepting and closes every connection.
    virtual void Stop() = 0;
};

}  // namespace vexor::engine

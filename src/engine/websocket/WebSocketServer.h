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

// What one server lets its peers hold. Every socket counts against the caps
// from accept until its descriptor is closed, handshaking and closing ones too.
struct WebSocketServerLimits {
    std::size_t maxFrame = 64 * 1024;
    double handshakeSeconds = 5;  // from accept to an upgraded socket
    double closeSeconds = 5;      // a close the peer does not answer is cut off after this
    std::size_t maxConnections = 1000;
    std::size_t maxPerAddress = 64;
    std::size_t maxQueuedBytes = 1 << 20;  // unsent frames; a peer that does not read is cut off
};

struct WebSocketServerCounters {
    std::uint64_t refusedOverCap = 0;  // closed at accept: too many sockets in all or per address
    std::uint64_t handshakeTimeouts = 0;
    std::uint64_t closeTimeouts = 0;
    std::uint64_t slowReaders = 0;
    std::uint64_t acceptBackoffs = 0;  // accept failed for want of descriptors or memory
};

// A WebSocket server for binary frames on one path, driven by a NetworkLoop
// (callbacks only fire from the loop's Poll/RunFor). Connections are named
// by ids that are never reused.
class WebSocketServer {
  public:
    using ConnectionId = std::uint64_t;

    struct Callbacks {
        // `remoteAddress` is the peer's IP address, without the port.
        std::function<void(ConnectionId, std::string_view remoteAddress)> onConnect;
        std::function<void(ConnectionId, std::span<const std::uint8_t>)> onMessage;
        // Fires once per connection that fired onConnect, whoever closed it
        // (but not for those Stop() closes).
        std::function<void(ConnectionId)> onDisconnect;
    };

    static std::unique_ptr<WebSocketServer> Create(NetworkLoop& loop, Callbacks callbacks,
                                                   WebSocketServerLimits limits = {});
    virtual ~WebSocketServer() = default;

    // Binds and starts accepting. Port 0 picks a free port (see Port()).
    // Upgrades on any other path than `path` are refused with 404.
    virtual bool Listen(std::string_view address, std::uint16_t port, std::string path,
                        std::string& error) = 0;
    virtual std::uint16_t Port() const = 0;
    virtual void Send(ConnectionId id, std::span<const std::uint8_t> bytes) = 0;
    virtual void Close(ConnectionId id) = 0;
    // Upgraded sockets.
    virtual std::size_t ConnectionCount() const = 0;
    // Every descriptor held for a peer: handshaking, open and closing.
    virtual std::size_t SocketCount() const = 0;
    virtual const WebSocketServerCounters& Counters() const = 0;
    // Stops accepting and closes every connection.
    virtual void Stop() = 0;
};

}  // namespace vexor::engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vexor::engine {

// The network event loop of the main thread. Sockets made with it raise their
// callbacks only from Poll(), which the frame loop calls once per frame, so
// game code never sees another thread.
class NetworkLoop {
  public:
    NetworkLoop();
    ~NetworkLoop();
    NetworkLoop(const NetworkLoop&) = delete;
    NetworkLoop& operator=(const NetworkLoop&) = delete;

    // Runs every handler that is ready, without blocking. Returns how many ran.
    std::size_t Poll();
    // Runs handlers for up to `seconds` of wall time (tools and tests).
    std::size_t RunFor(double seconds);

    struct Impl;
    Impl& impl() { return *_impl; }

  private:
    std::unique_ptr<Impl> _impl;
};

// Largest frame a socket accepts; bigger ones fail the socket.
inline constexpr std::size_t kMaxWebSocketFrame = 1 << 20;

// One client WebSocket carrying binary frames. Identity matters to callers
// (a current and a last socket), so sockets are shared handles.
class WebSocket {
  public:
    struct Callbacks {
        std::function<void(WebSocket&)> onOpen;
        std::function<void(WebSocket&, std::span<const std::uint8_t>)> onMessage;
        std::function<void(WebSocket&, std::string_view error)> onError;
        std::function<void(WebSocket&, int code, std::string_view reason)> onClose;
    };

    enum class State { Idle, Opening, Open, Closing, Closed };

    // url: "ws://host:port/path". A malformed url fails at Open() through onError.
    static std::shared_ptr<WebSocket> Create(NetworkLoop& loop, std::string url,
                                             Callbacks callbacks,
                                             std::size_t maxFrame = kMaxWebSocketFrame);
    virtual ~WebSocket() = default;

    virtual void Open() = 0;
    // Queues one binary frame; dropped unless the socket is open.
    virtual void Send(std::span<const std::uint8_t> bytes) = 0;
    // Starts a clean close; no callback fires after it.
    virtual void Close() = 0;
    virtual State GetState() const = 0;
    bool IsOpen() const { return GetState() == State::Open; }
    virtual const std::string& Url() const = 0;
};

struct WebSocketUrl {
    std::string host;
    std::string port;
    std::string path;
};
// Splits "ws://host:port/path"; false when it is not of that form.
bool ParseWebSocketUrl(std::string_view url, WebSocketUrl& out);

}  // namespace vexor::engine

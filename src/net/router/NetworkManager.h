#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scheduler.h"
#include "engine/websocket/WebSocket.h"
#include "net/router/RouterConfig.h"

namespace vexor::net::router {

// The router session: one WebSocket to the router, kept alive by the router's
// heartbeats and re-established with a growing delay, every third attempt on
// the other port. Its network loop is polled at the start of every frame, so
// socket callbacks, the heartbeat watch and the delayed attempts all run on
// the main thread.
class NetworkManager final : public core::Singleton<NetworkManager> {
  public:
    enum class State : std::int32_t {
        None = 0,
        Connect = 1,     // an attempt is due
        Connecting = 2,  // socket opening
        Connected = 3,   // socket open, join sent
        Acked = 4,       // the router accepted the join
    };

    // The port of the last successful open, tried first by the next run.
    static constexpr std::string_view kCurrentPortKey = "currentPort";
    static constexpr double kHeartbeatCheckSeconds = 5.0;
    static constexpr int kMaxMissedHeartbeats = 2;

    // Where the router is, for managers made from now on (the deployment's
    // config file and command line set it before boot).
    static inline RouterConfig Deployment;

    // Component settings, taken from Deployment when the manager is made.
    std::int32_t Port = 80;
    std::int32_t AltPort = 80;
    std::string Path = "/ws";

    void Connect();
    void TryConnect();
    // Sends the finished bytes as one binary frame when the router accepted
    // the join on an open socket, or when it is the join itself; otherwise
    // drops them.
    void SendMessageToRouter(std::span<const std::uint8_t> buffer, bool joinPacket);
    bool IsConnected() const;
    // Closes the session for good: no attempt until Connect() is called again.
    void Reload();
    const std::string& GetHost() const { return m_Host; }

    State GetState() const { return m_State; }
    std::int32_t CurrentPort() const { return m_CurrentPort; }
    int HeartbeatsMissed() const { return m_HeartbeatsMissed; }
    int ReconnectCount() const { return reconnect; }
    const std::shared_ptr<engine::WebSocket>& CurrentSocket() const { return m_CurrentSocket; }
    const std::shared_ptr<engine::WebSocket>& LastSocket() const { return m_LastSocket; }
    // The loop the sockets live on; tools and tests may run it in real time.
    engine::NetworkLoop& Loop() { return *_loop; }

    void OnWebSocketOpen(engine::WebSocket& socket);
    void OnWebSocketError(engine::WebSocket& socket, std::string_view error);
    void OnWebSocketClosed(engine::WebSocket& socket, int code, std::string_view reason);
    void OnWebSocketMessage(engine::WebSocket& socket, std::span<const std::uint8_t> bytes);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    std::string Url() const;
    void Open();
    void Reconnect(bool hbmissed);
    void StartHeartbeatWatch();
    void StopHeartbeatWatch();
    engine::Routine HeartbeatWatch();
    void CloseSockets();
    static bool Is(const std::shared_ptr<engine::WebSocket>& held, const engine::WebSocket& socket);

    // First member: the sockets below, and any orphaned by a newer attempt,
    // go before their loop does.
    std::unique_ptr<engine::NetworkLoop> _loop = std::make_unique<engine::NetworkLoop>();
    std::shared_ptr<engine::WebSocket> m_CurrentSocket;
    std::shared_ptr<engine::WebSocket> m_LastSocket;
    std::string m_Host;
    std::int32_t m_CurrentPort = 80;
    State m_State = State::None;
    int m_HeartbeatsMissed = 0;
    int reconnect = 0;
    bool destroyed = false;
    engine::RoutineHandle _heartbeatWatch;
    engine::CallHandle _pendingAttempt;
    engine::HookHandle _pollHook;
};

}  // namespace vexor::net::router

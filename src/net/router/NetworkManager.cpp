/*
 * Keeps a WebSocket session to the router alive and recovers it when it fails. A session moves
 * from Connect through Connecting and Connected to Acked, where ordinary messages may leave; a
 * socket error or too many silent heartbeat checks sends it back to Connect and schedules a new
 * attempt. m_CurrentSocket carries the session, while m_LastSocket holds one given up on that may
 * still open. Callbacks compare their socket with these two slots to decide whether the event
 * matters. The destroyed flag blocks new attempts until Connect clears it.
 */
#include "net/router/NetworkManager.h"

#include <algorithm>
#include <vector>

#include "common/Log.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Ref.h"
#include "net/router/Network.h"
#include "protocol/ReadVerified.h"
#include "schema/router_generated.h"

namespace vexor::net::router {

namespace {

constexpr std::string_view kTag = "router";

std::string_view View(const flatbuffers::String* text) {
    return text ? text->string_view() : std::string_view{};
}

}  // namespace

void NetworkManager::Awake() {
    Singleton::Awake();
    // A duplicate instance stops here, before it can add a second poll hook.
    if (i() != this)
        return;
    m_Host = Deployment.HostName;
    Port = Deployment.Port;
    AltPort = Deployment.AltPort;
    Path = Deployment.Path;
    m_CurrentPort = Port;
    _pollHook = GetEngine().AddHook(engine::FramePhase::BeginFrame, [this] { _loop->Poll(); });
}

void NetworkManager::OnDestroy() {
    // Asked before the base teardown, which may change what i() returns. A duplicate has no hook
    // or session to undo.
    const bool instance = i() == this;
    Singleton::OnDestroy();
    if (!instance)
        return;
    m_State = State::None;
    destroyed = true;
    CloseSockets();
    StopHeartbeatWatch();
    CancelInvoke(_pendingAttempt);
    GetEngine().RemoveHook(_pollHook);
}

void NetworkManager::Connect() {
    destroyed = false;
    // A new session replaces the old one rather than leaving it open beside it.
    if (m_CurrentSocket)
        std::exchange(m_CurrentSocket, nullptr)->Close();
    CancelInvoke(_pendingAttempt);
    const int stored = engine::Settings::Current().GetInt(kCurrentPortKey, Port);
    // A stored port counts only if it is still one of the two configured: with 1000 and 2000, a
    // stored 2000 is used, while 3000 falls back to 1000.
    m_CurrentPort = (stored == Port || stored == AltPort) ? stored : Port;
    m_State = State::Connect;
    TryConnect();
}

std::string NetworkManager::Url() const {
    // An IPv6 literal needs its brackets to keep its colons apart from the port's.
    const bool ipv6 = m_Host.find(':') != std::string::npos;
    return "ws://" + (ipv6 ? "[" + m_Host + "]" : m_Host) + ":" + std::to_string(m_CurrentPort) +
           Path;
}

void NetworkManager::TryConnect() {
    _pendingAttempt = {};
    if (destroyed || m_State != State::Connect)
        return;
    // The callbacks hold a Ref instead of a bare pointer and check it on each event, so one that
    // arrives after the manager is gone is ignored.
    const engine::Ref<NetworkManager> self(this);
    m_CurrentSocket = engine::WebSocket::Create(
        *_loop, Url(),
        {.onOpen =
             [self](engine::WebSocket& socket) {
                 if (auto* manager = self.Get())
                     manager->OnWebSocketOpen(socket);
             },
         .onMessage =
             [self](engine::WebSocket& socket, std::span<const std::uint8_t> bytes) {
                 if (auto* manager = self.Get())
                     manager->OnWebSocketMessage(socket, bytes);
             },
         .onError =
             [self](engine::WebSocket& socket, std::string_view error) {
                 if (auto* manager = self.Get())
                     manager->OnWebSocketError(socket, error);
             },
         .onClose =
             [self](engine::WebSocket& socket, int code, std::string_view reason) {
                 if (auto* manager = self.Get())
                     manager->OnWebSocketClosed(socket, code, reason);
             }});
    m_State = State::Connecting;
    m_HeartbeatsMissed = 0;
    Log::Info(kTag, "connecting to ", m_CurrentSocket->Url());
    m_CurrentSocket->Open();
    // The watch starts with the attempt, not with the open, so a socket that never opens is given
    // up on too.
    StartHeartbeatWatch();
}

void NetworkManager::SendMessageToRouter(std::span<const std::uint8_t> buffer, bool joinPacket) {
    if (!m_CurrentSocket || !(IsConnected() || joinPacket))
        return;
    m_CurrentSocket->Send(buffer);
}

bool NetworkManager::IsConnected() const {
    return m_State == State::Acked && m_CurrentSocket && m_CurrentSocket->IsOpen();
}

void NetworkManager::Reload() {
    // Stays set until the next Connect, so a late socket error or timer cannot revive a closed
    // session.
    destroyed = true;
    m_State = State::None;
    m_HeartbeatsMissed = 0;
    reconnect = 0;
    CloseSockets();
    StopHeartbeatWatch();
    CancelInvoke(_pendingAttempt);
    _pendingAttempt = {};
}

bool NetworkManager::Is(const std::shared_ptr<engine::WebSocket>& held,
                        const engine::WebSocket& socket) {
    return held.get() == &socket;
}

void NetworkManager::OnWebSocketOpen(engine::WebSocket& socket) {
    if (Is(m_CurrentSocket, socket)) {
        Open();
        return;
    }
    if (Is(m_LastSocket, socket)) {
        auto late = std::exchange(m_LastSocket, nullptr);
        if (m_State == State::Connect || m_State == State::Connecting) {
            // The socket given up on opened first: keep it, drop the newer attempt
            // when it opens.
            Log::Info(kTag, "the previous socket opened late and is kept");
            CancelInvoke(_pendingAttempt);
            _pendingAttempt = {};
            m_CurrentSocket = std::move(late);
            StartHeartbeatWatch();
            Open();
        } else {
            late->Close();
        }
        return;
    }
    // In neither slot: an attempt that was replaced while it was still connecting.
    socket.Close();
}

void NetworkManager::Open() {
    // Connected is not enough for ordinary sends: the join passes by its flag, and the router's
    // acknowledgement later sets Acked.
    m_State = State::Connected;
    m_HeartbeatsMissed = 0;
    reconnect = 0;
    engine::Settings::Current().SetInt(kCurrentPortKey, m_CurrentPort);
    Log::Info(kTag, "connected to ", m_CurrentSocket->Url(), "; joining");
    Network::JoinRouter();
}

void NetworkManager::OnWebSocketMessage(engine::WebSocket& socket,
                                        std::span<const std::uint8_t> bytes) {
    // Traffic from a replaced socket is refused, so only the current one can reset the heartbeat
    // count or acknowledge the join.
    if (!Is(m_CurrentSocket, socket)) {
        if (Is(m_LastSocket, socket))
            m_LastSocket = nullptr;
        socket.Close();
        return;
    }
    // Storage of its own, aligned, for reading the tables in place.
    const std::vector<std::uint8_t> frame(bytes.begin(), bytes.end());
    const auto* packet = protocol::ReadVerified<Packets::Packet>(frame, "router envelope");
    if (!packet)
        return;
    if (View(packet->Service()) == Services::Router) {
        const std::string_view endpoint = View(packet->Endpoint());
        if (endpoint == Endpoints::Heartbeat)
            m_HeartbeatsMissed = 0;
        if (endpoint == Endpoints::JoinAck)
            m_State = State::Acked;
    }
    Network::OnMessage(*packet);
}

void NetworkManager::OnWebSocketError(engine::WebSocket& socket, std::string_view error) {
    socket.Close();
    // Only the loss of the current socket starts a reconnect; the previous one just leaves its
    // slot, since the session does not depend on it.
    if (Is(m_CurrentSocket, socket)) {
        Log::Info(kTag, "socket error: ", error);
        m_CurrentSocket = nullptr;
        Reconnect(false);
    } else if (Is(m_LastSocket, socket)) {
        m_LastSocket = nullptr;
    }
}

void NetworkManager::OnWebSocketClosed(engine::WebSocket&, int, std::string_view) {
    // Only errors and missed heartbeats lead to reconnects.
}

void NetworkManager::Reconnect(bool hbmissed) {
    StopHeartbeatWatch();
    if (destroyed)
        return;
    m_State = State::Connect;
    const int previous = reconnect;
    reconnect = previous + 1;
    Network::OnReconnect(hbmissed, reconnect);
    // The delay uses the count before this attempt: attempt 1 has none, attempt 2 waits 0.5 s, and
    // attempt 7 reaches the 3 s cap.
    const double delay = std::min(0.5 * previous, 3.0);
    // Attempts 1 and 2 stay on the starting port, 3 to 5 use the other, and 6 to 8 return to the
    // first.
    if (reconnect % 3 == 0)
        m_CurrentPort = m_CurrentPort == Port ? AltPort : Port;
    Log::Info(kTag, "reconnect attempt ", reconnect, " in ", delay, " s");
    CancelInvoke(_pendingAttempt);
    _pendingAttempt = Invoke(static_cast<float>(delay), [this] { TryConnect(); });
}

void NetworkManager::StartHeartbeatWatch() {
    // Two watches would raise the same counter and reach the limit too early.
    StopHeartbeatWatch();
    _heartbeatWatch = StartRoutine(HeartbeatWatch());
}

void NetworkManager::StopHeartbeatWatch() {
    if (_heartbeatWatch)
        StopRoutine(std::exchange(_heartbeatWatch, {}));
}

engine::Routine NetworkManager::HeartbeatWatch() {
    // Each pass counts a miss in advance, and a router heartbeat sets the count back to zero. With
    // a limit of 2 and silence from zero, the count goes to 1, 2 and 3 with a wait after each,
    // then the fourth test fails: limit plus one waits.
    while (m_HeartbeatsMissed <= kMaxMissedHeartbeats) {
        ++m_HeartbeatsMissed;
        co_await engine::Wait(kHeartbeatCheckSeconds);
    }
    Log::Info(kTag, "no heartbeat for ", kMaxMissedHeartbeats + 1, " checks; reconnecting");
    if (m_LastSocket)
        m_LastSocket->Close();
    // Kept open: it may still come up before the next attempt does.
    m_LastSocket = std::exchange(m_CurrentSocket, nullptr);
    m_State = State::Connect;
    _heartbeatWatch = {};  // this routine ends here; Reconnect must not stop it
    Reconnect(true);
}

void NetworkManager::CloseSockets() {
    // Each slot is emptied before its socket closes, so a callback during Close no longer matches
    // it.
    if (m_CurrentSocket)
        std::exchange(m_CurrentSocket, nullptr)->Close();
    if (m_LastSocket)
        std::exchange(m_LastSocket, nullptr)->Close();
}

}  // namespace vexor::net::router

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/Singleton.h"
#include "engine/scene/Scheduler.h"
#include "net/channel/GameConnection.h"
#include "net/channel/LossyLink.h"
#include "net/channel/TransportCounters.h"
#include "net/game/MatchGateway.h"
#include "netcode/Client.h"
#include "protocol/GameMessageSink.h"

namespace vexor::net::game {

// The game transport of the client: a GameConnection to the game server,
// stepped on a thread of its own. Received messages reach the main thread
// through MainThreadQueue; the join answer is handled here.
//
// Threads: the tick thread steps the connection (netcode client, reassembly,
// acknowledgements, release); the main thread sends, replays, delivers and
// resets. One re-entrant lock serialises every call on the connection
// (acknowledgements are sent from inside the step's deliveries).
class UDPManager : public core::Singleton<UDPManager>, public protocol::GameMessageSink {
  public:
    // Copies of each reliable datagram sent in a row; read when the manager is made.
    static inline std::int32_t MaxBursts = 1;
    static inline std::atomic<bool> ExecuteInLateUpdate{false};  // read on the tick thread
    static constexpr std::uint16_t BufferSize = 32;
    static constexpr std::int32_t MaxSegmentSize = 900;
    static constexpr std::size_t ReadBufferSize = 4096;

    // Main-thread hooks above the transport, installed by the application;
    // null restores the logging default.
    static void SetMatchGateway(std::unique_ptr<MatchGateway> gateway);
    static void SetPopups(std::unique_ptr<TransportPopups> popups);

    UDPManager();
    ~UDPManager() override;

    void Reset();
    // Starts connecting with the matchmaker's token; `serverTime` (seconds)
    // becomes the transport clock.
    void ConnectToServer(std::span<const std::uint8_t> connectToken, std::uint64_t serverTime);
    void DisconnectFromServer();
    bool IsConnected() const { return _connected; }

    // The one way the game sends. Dropped silently while not connected.
    void Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> buffer,
              bool reliable) override;

    // Replays every unacknowledged reliable message after `startDelay`, then
    // every `repeatRate` seconds. From another thread, the scheduling is
    // posted to the main thread.
    void StartReplay(float startDelay, float repeatRate);
    void StopReplay();
    void ReplayBuffer();

    // Each message carries the local user's profile id when it is non-empty.
    void SetUserId(std::string userId);
    // Simulates a bad network on this connection (bots, tests); nothing
    // restores a clean one.
    void SetLinkConditions(std::optional<LinkConditions> conditions, std::uint32_t seed = 1);
    // The tick period; about 16 ms in play.
    void SetTickInterval(std::chrono::milliseconds interval) { _tickMs = interval.count(); }

    TransportCounters Counters() const;
    std::size_t OutstandingReliable() const;
    bool NextReliableSlotFree() const;
    netcode::ClientState ClientState() const;
    double ServerTime() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Delivery {
        std::uint8_t endpoint = 0;
        std::uint16_t sequence = 0;
        std::vector<std::uint8_t> payload;
    };
    // World states stream at the server's tick rate: each waits for the main
    // thread in one of these fixed slots, and the action posted for it
    // carries only its ticket, so a steady stream allocates nothing. A slot
    // the tick thread reused before the main thread came holds a newer
    // state; the older one is dropped (the snapshot store would drop it).
    static constexpr std::size_t kWorldStateSlots = 16;
    struct WorldStateSlot {
        std::uint64_t ticket = 0;
        std::uint16_t sequence = 0;
        std::size_t size = 0;
        alignas(16) std::array<std::uint8_t, ReadBufferSize> bytes{};
    };

    void StartTickLoop();
    void StopTickLoop();
    void TickLoop(std::stop_token stop);
    bool KeepTicking(const std::stop_token& stop);
    void Tick(double elapsed);
    void Client_OnStateChanged(netcode::ClientState state);
    void Post(const ReceivedMessage& message);
    bool PostWorldState(const ReceivedMessage& message);
    void OnMessage(const Delivery& delivery);
    void OnWorldState(std::uint64_t ticket);
    void Deliver(std::uint8_t kind, std::size_t size, std::uint16_t sequence);
    void OnJoinAnswer(std::span<const std::uint8_t> payload);
    bool OnMainThread() const { return std::this_thread::get_id() == _mainThread; }

    mutable std::recursive_mutex _lock;
    std::atomic<bool> _connected{false};
    std::atomic<bool> _isRunning{false};
    // Bumped by Reset and by each connect: deliveries posted before are dropped.
    std::atomic<std::uint64_t> _generation{0};
    std::uint64_t _oversizedPayloads = 0;  // under _lock
    GameConnection _connection;            // under _lock; its clock is the server time
    std::array<WorldStateSlot, kWorldStateSlots> _worldStates;  // under _lock
    std::uint64_t _worldStateTickets = 0;                       // under _lock

    // Main thread only; aligned so message tables read in place.
    alignas(16) std::array<std::uint8_t, ReadBufferSize> _readMessageBuffer{};
    engine::CallHandle _replay;
    std::thread::id _mainThread = std::this_thread::get_id();
    std::atomic<std::int64_t> _tickMs{16};
    bool _loopActive = false;  // under _lock: the tick thread has not yet decided to end
    std::jthread _tickThread;
};

}  // namespace vexor::net::game

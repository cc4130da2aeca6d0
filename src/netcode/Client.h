#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include "netcode/ConnectToken.h"
#include "netcode/Counters.h"
#include "netcode/ReplayProtection.h"
#include "netcode/Socket.h"

namespace vexor::netcode {

// The standard's client states; negative values are the error states.
enum class ClientState : int32_t {
    ConnectTokenExpired = -6,
    InvalidConnectToken = -5,
    ConnectionTimedOut = -4,
    ConnectionResponseTimedOut = -3,
    ConnectionRequestTimedOut = -2,
    ConnectionDenied = -1,
    Disconnected = 0,
    SendingConnectionRequest = 1,
    SendingConnectionResponse = 2,
    Connected = 3,
};

std::string_view ClientStateName(ClientState state);

// A netcode.io client. Time is whatever clock the caller passes (seconds);
// nothing here reads a clock except the optional automatic ticking.
//
// Handlers run from inside Tick (on the ticking thread when ticking is
// automatic) with the client's lock held; they may call Send and Disconnect.
// The client is safe to use from several threads.
class Client {
  public:
    using StateChangedHandler = std::function<void(ClientState)>;
    using MessageHandler = std::function<void(std::span<const uint8_t>)>;

    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void SetStateChangedHandler(StateChangedHandler handler);
    void SetMessageHandler(MessageHandler handler);

    // Starts connecting with a 2048-byte connect token. With autoTick the
    // client ticks itself about every 16 ms with startTime plus the elapsed
    // time. False (and the state invalid connect token) for a bad token,
    // false alone when no socket can be opened.
    bool Connect(std::span<const uint8_t> connectToken, bool autoTick, double startTime);
    // Reads the socket, raises the events, sends due packets, checks timeouts.
    void Tick(double time);
    // Sends one payload of 1..1200 bytes; only while connected.
    bool Send(std::span<const uint8_t> payload);
    // Sends redundant disconnect packets when connected, then disconnected.
    void Disconnect();

    ClientState State() const;
    uint32_t ClientIndex() const;
    uint32_t MaxClients() const;
    std::optional<Address> ServerAddress() const;
    Counters GetCounters() const;

  private:
    bool ConnectToAddress(size_t index);
    void ConnectToNextAddressOr(ClientState failure);
    void SetState(ClientState state);
    void Reset(ClientState state);
    void ReceivePackets();
    void ProcessPacket(std::span<uint8_t> datagram);
    void SendDuePackets();
    void CheckTimeouts();
    void SendPacket(PacketType type, std::span<const uint8_t> data);
    void SendRaw(std::span<const uint8_t> datagram);
    void AutoTickLoop(std::stop_token stop);

    mutable std::recursive_mutex mutex_;
    StateChangedHandler onStateChanged_;
    MessageHandler onMessage_;

    ClientState state_ = ClientState::Disconnected;
    ConnectToken token_;
    size_t addressIndex_ = 0;
    std::optional<Socket> socket_;
    double time_ = 0;
    double connectStartTime_ = 0;
    double lastSendTime_ = 0;
    double lastReceiveTime_ = 0;
    uint64_t sequence_ = 0;
    ReplayProtection replay_;
    uint64_t challengeSequence_ = 0;
    std::array<uint8_t, kChallengeTokenBytes> challengeToken_{};
    uint32_t clientIndex_ = 0;
    uint32_t maxClients_ = 0;
    Counters counters_;

    std::array<uint8_t, kMaxPacketBytes + 1> receiveBuffer_{};
    std::array<uint8_t, kConnectionRequestBytes> sendBuffer_{};

    bool autoTick_ = false;
    double autoStartTime_ = 0;
    std::chrono::steady_clock::time_point autoStartedAt_;
    std::jthread autoTicker_;
};

}  // namespace vexor::netcode

/*
 * Runs the client end of an encrypted datagram connection as a state machine. Connect reads the
 * token and opens a socket to its first server address. Each Tick then receives what has arrived,
 * sends what is due and checks the timeouts, going from request to challenge response to
 * connected, or on to the token's next address. Ticks come from the caller or from a background
 * thread. Public calls hold mutex_, and as some call each other while holding it, it must be
 * re-entrant; handlers run under that lock, on the thread that caused the event.
 */
#include "netcode/Client.h"

#include "common/Log.h"
#include "netcode/ByteIO.h"
#include "netcode/Packet.h"

namespace vexor::netcode {

namespace {

// These are the types ProcessPacket has a case for; handling a further one needs its bit here as
// well.
constexpr uint8_t kClientReads =
    PacketMask(PacketType::ConnectionDenied) | PacketMask(PacketType::ConnectionChallenge) |
    PacketMask(PacketType::KeepAlive) | PacketMask(PacketType::Payload) |
    PacketMask(PacketType::Disconnect);

// The pause between background ticks, not their exact period. The time given to Tick comes from
// the clock, so the difference does not add up.
constexpr auto kAutoTickInterval = std::chrono::milliseconds(16);

// The wildcard address with port 0 lets the system choose the local end. The family must match the
// server's, as an IPv4 socket cannot send to an IPv6 address.
Address AnyAddressLike(const Address& address) {
    if (address.GetType() == Address::Type::IPv6)
        return Address::IPv6({}, 0);
    return Address::IPv4({}, 0);
}

}  // namespace

std::string_view ClientStateName(ClientState state) {
    switch (state) {
        case ClientState::ConnectTokenExpired:
            return "connect token expired";
        case ClientState::InvalidConnectToken:
            return "invalid connect token";
        case ClientState::ConnectionTimedOut:
            return "connection timed out";
        case ClientState::ConnectionResponseTimedOut:
            return "connection response timed out";
        case ClientState::ConnectionRequestTimedOut:
            return "connection request timed out";
        case ClientState::ConnectionDenied:
            return "connection denied";
        case ClientState::Disconnected:
            return "disconnected";
        case ClientState::SendingConnectionRequest:
            return "sending connection request";
        case ClientState::SendingConnectionResponse:
            return "sending connection response";
        case ClientState::Connected:
            return "connected";
    }
    return "?";
}

Client::Client() = default;

// The ticker is joined before any member goes, since it uses them. mutex_ must not be held during
// the join, because the thread needs it to finish its round.
Client::~Client() {
    if (autoTicker_.joinable()) {
        autoTicker_.request_stop();
        autoTicker_.join();
    }
    // The owner is going away: tell the server, but raise no more events.
    onStateChanged_ = nullptr;
    onMessage_ = nullptr;
    Disconnect();
}

void Client::SetStateChangedHandler(StateChangedHandler handler) {
    std::lock_guard lock(mutex_);
    onStateChanged_ = std::move(handler);
}

void Client::SetMessageHandler(MessageHandler handler) {
    std::lock_guard lock(mutex_);
    onMessage_ = std::move(handler);
}

// Starts a new session, ending a running one first. True means only that the socket is open and
// requests will go out; later ticks decide the outcome. The times passed to Tick must be on the
// same clock as startTime.
bool Client::Connect(std::span<const uint8_t> connectToken, bool autoTick, double startTime) {
    std::lock_guard lock(mutex_);
    // Comes before token_ is replaced, because the disconnect packets still need the old keys and
    // address.
    Disconnect();
    // A ticker left from an earlier session stays alive but idle unless this call turns it on
    // again, so a session ticked by hand is not ticked twice.
    autoTick_ = false;
    time_ = startTime;
    std::string_view error;
    // When the crypto library fails to start, Read is not called and the error stays empty, which
    // is how the log line tells the two failures apart.
    auto token = crypto::Init() ? ConnectToken::Read(connectToken, &error) : std::nullopt;
    if (!token) {
        Log::Warning("netcode", "client: ", error.empty() ? "crypto unavailable" : error);
        Reset(ClientState::InvalidConnectToken);
        return false;
    }
    token_ = *token;
    sequence_ = 0;
    // The token's expiry is counted from here across all addresses, while the silence timeout
    // starts afresh at each one.
    connectStartTime_ = startTime;
    if (!ConnectToAddress(0))
        return false;
    autoTick_ = autoTick;
    if (autoTick) {
        // Pairs a session time with a clock reading: with startTime 100, a round half a second
        // later ticks at 100.5.
        autoStartTime_ = startTime;
        autoStartedAt_ = std::chrono::steady_clock::now();
        if (!autoTicker_.joinable()) {
            autoTicker_ = std::jthread([this](std::stop_token stop) { AutoTickLoop(stop); });
        }
    }
    return true;
}

// The sequence keeps counting across the token's addresses: every address
// shares the token's keys, so restarting at 0 would reuse nonces.
bool Client::ConnectToAddress(size_t index) {
    const Address& address = token_.serverAddresses.Items()[index];
    // A socket of its own per address, connected to it: the sends skip a
    // route lookup each. Unconnected, it still works, naming the address.
    socket_ = Socket::Open(AnyAddressLike(address));
    if (!socket_) {
        Reset(ClientState::Disconnected);
        return false;
    }
    socket_->Connect(address);
    addressIndex_ = index;
    replay_.Reset();  // each server numbers its packets afresh
    lastReceiveTime_ = time_;
    lastSendTime_ = time_ - kPacketSendInterval;  // the first request goes out at once
    Log::Info("netcode", "client: connecting to ", address.ToString());
    SetState(ClientState::SendingConnectionRequest);
    return true;
}

// Tries the token's following address, or ends in the given failure when there is none. If that
// address's socket cannot be opened, the handler sees Disconnected and then the failure.
void Client::ConnectToNextAddressOr(ClientState failure) {
    if (addressIndex_ + 1 < token_.serverAddresses.Size() && ConnectToAddress(addressIndex_ + 1)) {
        return;
    }
    Reset(failure);
}

// The handler hears of real changes only, and state_ is set before it runs, so State() called from
// inside it gives the new value.
void Client::SetState(ClientState state) {
    if (state == state_)
        return;
    Log::Info("netcode", "client: ", ClientStateName(state));
    state_ = state;
    if (onStateChanged_)
        onStateChanged_(state);
}

// The state change comes last, so a handler that calls Connect from it does not have its new
// socket cleared by the lines above.
void Client::Reset(ClientState state) {
    socket_.reset();
    clientIndex_ = 0;
    maxClients_ = 0;
    SetState(state);
}

void Client::Tick(double time) {
    std::lock_guard lock(mutex_);
    time_ = time;
    if (state_ <= ClientState::Disconnected)
        return;
    // Receiving comes first, so a packet already waiting counts before the timeouts are judged,
    // and a challenge is answered in the same tick.
    ReceivePackets();
    SendDuePackets();
    CheckTimeouts();
}

void Client::ReceivePackets() {
    const Address server = token_.serverAddresses.Items()[addressIndex_];
    Address from;
    // Tested again for each packet, because processing one may end the session, through the
    // server's message or a handler calling Disconnect.
    while (socket_ && state_ > ClientState::Disconnected) {
        auto size = socket_->ReceiveFrom(receiveBuffer_, from);
        if (!size)
            break;
        ++counters_.packetsReceived;
        // The sender is compared before ReadPacket, so a datagram from elsewhere costs no
        // decryption and leaves the replay state alone.
        if (!(from == server)) {
            ++counters_.dropped[size_t(DropReason::UnknownSender)];
            continue;
        }
        ProcessPacket(std::span(receiveBuffer_).first(*size));
    }
}

// In the switch, return means the packet was accepted, while break counts it as NotExpected. A
// well-formed packet that does not suit the current state thus leaves state and timers unchanged.
void Client::ProcessPacket(std::span<uint8_t> datagram) {
    PacketView packet;
    PacketReadOptions options{token_.protocolId, kClientReads, &token_.serverToClientKey, &replay_};
    DropReason drop = ReadPacket(datagram, options, packet);
    if (drop == DropReason::None) {
        switch (packet.type) {
            case PacketType::ConnectionDenied:
                // A denial ends an attempt, but a late one does not end an established connection.
                if (state_ == ClientState::Connected)
                    break;
                Reset(ClientState::ConnectionDenied);
                return;
            case PacketType::ConnectionChallenge: {
                // Only the first challenge is taken. Sequence and token belong together, and the
                // response repeats that pair until the server accepts it.
                if (state_ != ClientState::SendingConnectionRequest)
                    break;
                ByteReader reader(packet.data);
                challengeSequence_ = reader.U64();
                auto sealed = reader.Bytes(kChallengeTokenBytes);
                // Copied because the response may be sent again on later ticks, after the receive
                // buffer has been reused.
                std::copy(sealed.begin(), sealed.end(), challengeToken_.begin());
                lastReceiveTime_ = time_;
                lastSendTime_ = time_ - kPacketSendInterval;  // answer in this tick
                SetState(ClientState::SendingConnectionResponse);
                return;
            }
            case PacketType::KeepAlive:
                // The first keep-alive after the response is the server's acceptance and carries
                // the client's index; later ones only refresh the timeout.
                if (state_ == ClientState::SendingConnectionResponse) {
                    ByteReader reader(packet.data);
                    clientIndex_ = reader.U32();
                    maxClients_ = reader.U32();
                    lastReceiveTime_ = time_;
                    SetState(ClientState::Connected);
                    return;
                }
                if (state_ != ClientState::Connected)
                    break;
                lastReceiveTime_ = time_;
                return;
            case PacketType::Payload:
                if (state_ != ClientState::Connected)
                    break;  // payloads before connected are dropped
                lastReceiveTime_ = time_;
                ++counters_.payloadsReceived;
                if (onMessage_)
                    onMessage_(packet.data);
                return;
            case PacketType::Disconnect:
                if (state_ != ClientState::Connected)
                    break;
                Reset(ClientState::Disconnected);
                return;
            default:
                break;
        }
        drop = DropReason::NotExpected;
    }
    ++counters_.dropped[size_t(drop)];
}

// Sends one packet once the interval since the last send has passed, so requests and responses
// repeat until an answer changes the state. Payloads move lastSendTime_ as well, so a client that
// sends often enough needs no keep-alives.
void Client::SendDuePackets() {
    if (lastSendTime_ + kPacketSendInterval > time_)
        return;
    switch (state_) {
        case ClientState::SendingConnectionRequest: {
            size_t size = WriteConnectionRequest(sendBuffer_, token_);
            // Goes straight to SendRaw, as the request uses no sequence number.
            SendRaw(std::span(sendBuffer_).first(size));
            break;
        }
        case ClientState::SendingConnectionResponse: {
            std::array<uint8_t, kChallengeDataBytes> data;
            ByteWriter writer(data);
            writer.U64(challengeSequence_);
            writer.Bytes(challengeToken_);
            SendPacket(PacketType::ConnectionResponse, data);
            break;
        }
        case ClientState::Connected: {
            std::array<uint8_t, kKeepAliveDataBytes>
                data{};  // the server ignores the client's index
            SendPacket(PacketType::KeepAlive, data);
            break;
        }
        default:
            break;
    }
}

void Client::CheckTimeouts() {
    if (state_ <= ClientState::Disconnected)
        return;
    // The token's lifetime is used as a length, not a date: created at 1000 and expiring at 1030
    // allows 30 seconds from Connect, whatever the local clock says.
    double window = double(token_.expireTimestamp - token_.createTimestamp);
    if (state_ != ClientState::Connected && time_ - connectStartTime_ > window) {
        Reset(ClientState::ConnectTokenExpired);
        return;
    }
    // Zero or less turns the silence timeout off. With 5 seconds and a last packet at 12, time 17
    // still passes and 17.1 does not.
    if (token_.timeoutSeconds <= 0 || lastReceiveTime_ + token_.timeoutSeconds >= time_)
        return;
    switch (state_) {
        case ClientState::SendingConnectionRequest:
            ConnectToNextAddressOr(ClientState::ConnectionRequestTimedOut);
            break;
        case ClientState::SendingConnectionResponse:
            ConnectToNextAddressOr(ClientState::ConnectionResponseTimedOut);
            break;
        case ClientState::Connected:
            Reset(ClientState::ConnectionTimedOut);
            break;
        default:
            break;
    }
}

// False means nothing was attempted. True does not promise delivery, or even a successful send: a
// socket failure shows only in sendFailures.
bool Client::Send(std::span<const uint8_t> payload) {
    std::lock_guard lock(mutex_);
    if (state_ != ClientState::Connected || payload.empty() || payload.size() > kMaxPayloadBytes) {
        return false;
    }
    SendPacket(PacketType::Payload, payload);
    ++counters_.payloadsSent;
    return true;
}

void Client::Disconnect() {
    std::lock_guard lock(mutex_);
    // A session that has already ended keeps its state, so a failure such as ConnectionDenied is
    // not overwritten by Disconnected.
    if (state_ <= ClientState::Disconnected)
        return;
    if (state_ == ClientState::Connected) {
        // Sent several times because datagrams can be lost and no reply is awaited.
        for (int i = 0; i < kRedundantDisconnectPackets; ++i)
            SendPacket(PacketType::Disconnect, {});
    }
    Reset(ClientState::Disconnected);
}

void Client::SendPacket(PacketType type, std::span<const uint8_t> data) {
    std::array<uint8_t, kMaxPacketBytes> packet;
    // The number is used up even if the send then fails, so it is not used twice with the same
    // key.
    size_t size =
        WritePacket(packet, type, sequence_++, data, token_.protocolId, token_.clientToServerKey);
    SendRaw(std::span(packet).first(size));
}

void Client::SendRaw(std::span<const uint8_t> datagram) {
    // Set before the outcome is known, so a failing socket is retried at the send interval and not
    // on every tick.
    lastSendTime_ = time_;
    if (datagram.empty() || !socket_ ||
        !socket_->SendTo(token_.serverAddresses.Items()[addressIndex_], datagram)) {
        ++counters_.sendFailures;
        return;
    }
    ++counters_.packetsSent;
}

ClientState Client::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

uint32_t Client::ClientIndex() const {
    std::lock_guard lock(mutex_);
    return clientIndex_;
}

uint32_t Client::MaxClients() const {
    std::lock_guard lock(mutex_);
    return maxClients_;
}

std::optional<Address> Client::ServerAddress() const {
    std::lock_guard lock(mutex_);
    // token_ still holds the address after a session ends, so the state decides whether there is
    // one to report.
    if (state_ <= ClientState::Disconnected)
        return std::nullopt;
    return token_.serverAddresses.Items()[addressIndex_];
}

Counters Client::GetCounters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

void Client::AutoTickLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        {
            // Held from reading autoTick_ to the end of Tick, or a Connect in between could mix
            // the times of two sessions. It is released before the sleep so that other threads can
            // get in.
            std::lock_guard lock(mutex_);
            if (autoTick_) {
                std::chrono::duration<double> elapsed =
                    std::chrono::steady_clock::now() - autoStartedAt_;
                Tick(autoStartTime_ + elapsed.count());
            }
        }
        // A stop request is noticed only after this sleep, so the destructor may wait that long.
        std::this_thread::sleep_for(kAutoTickInterval);
    }
}

}  // namespace vexor::netcode

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "netcode/Address.h"
#include "netcode/Constants.h"
#include "netcode/Counters.h"
#include "netcode/Crypto.h"
#include "netcode/ReplayProtection.h"
#include "netcode/Socket.h"

namespace vexor::netcode {

struct ServerConfig {
    Address bindAddress;                   // port 0 picks a free port
    std::optional<Address> publicAddress;  // the address tokens name; default the bound one
    uint64_t protocolId = 0;
    Key privateKey;
    int maxClients = 16;
    size_t receiveQueueSize = 256;  // payloads kept per client until read
    int socketBufferBytes = 4 << 20;
};

// A netcode.io server. Update's time is in seconds on the clock connect token
// timestamps use (unix time in production), so tests can step it. The
// tables are reserved by Start; a client's receive queue grows with its
// traffic and is freed with its slot; steady traffic allocates nothing.
// Single-threaded.
class Server {
  public:
    using ClientHandler = std::function<void(int clientIndex)>;

    // While one lives, the datagrams the server makes wait in a batch that
    // goes out with one system call when full and when the last one ends,
    // so none waits past the update that made it. Update batches its own.
    class [[nodiscard]] SendBatchScope {
      public:
        explicit SendBatchScope(Server& server) : server_(&server) { ++server.batching_; }
        SendBatchScope(SendBatchScope&& other) noexcept
            : server_(std::exchange(other.server_, nullptr)) {}
        SendBatchScope(const SendBatchScope&) = delete;
        SendBatchScope& operator=(const SendBatchScope&) = delete;
        SendBatchScope& operator=(SendBatchScope&&) = delete;
        ~SendBatchScope() {
            if (server_ && --server_->batching_ == 0)
                server_->FlushSends();
        }

      private:
        Server* server_;
    };

    explicit Server(ServerConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the socket and starts fresh: new challenge key, global sequence
    // seeded at 1 << 63, no clients. False when the socket cannot be bound.
    bool Start(double time);
    // Disconnects every client (redundant disconnect packets) and closes the socket.
    void Stop();
    bool Running() const { return socket_.has_value(); }

    // Reads every waiting datagram, sends due keep-alives, times clients out.
    void Update(double time);
    // Batches the sends until the scope ends, e.g. one tick's world states.
    SendBatchScope BatchSends() { return SendBatchScope(*this); }

    // One payload of 1..1200 bytes to a connected client.
    bool SendPayload(int clientIndex, std::span<const uint8_t> payload);
    // The oldest queued payload of the client; the bytes stay valid until the
    // next Update.
    std::optional<std::span<const uint8_t>> ReceivePayload(int clientIndex);
    // Sends redundant disconnect packets and frees the slot.
    void DisconnectClient(int clientIndex);

    // The connected handler runs once the slot is assigned; the disconnected
    // handler runs before the slot is freed, so the client's details are still there.
    void SetClientConnectedHandler(ClientHandler handler) { onConnected_ = std::move(handler); }
    void SetClientDisconnectedHandler(ClientHandler handler) {
        onDisconnected_ = std::move(handler);
    }

    bool ClientConnected(int clientIndex) const;
    uint64_t ClientId(int clientIndex) const;
    std::span<const uint8_t, kUserDataBytes> ClientUserData(int clientIndex) const;
    Address ClientAddress(int clientIndex) const;
    int ConnectedClientCount() const;
    int MaxClients() const { return config_.maxClients; }
    const Address& PublicAddress() const { return publicAddress_; }
    const Address& BoundAddress() const;
    const Counters& GetCounters() const { return counters_; }
    // Payload buffers the client's receive queue holds (its high-water mark).
    size_t ReceiveBuffers(int clientIndex) const;

  private:
    // Payloads of one client waiting to be read. Its buffers grow on demand
    // up to the configured size, each once, and are reused from then on, so
    // a slot costs only what its traffic needed and steady traffic
    // allocates nothing.
    class PayloadQueue {
      public:
        void SetLimit(size_t limit) { limit_ = std::max<size_t>(limit, 1); }
        bool Push(std::span<const uint8_t> payload);
        std::optional<std::span<const uint8_t>> Pop();
        void Clear() { head_ = count_ = 0; }
        // Clears and frees the buffers (the slot's client is gone).
        void Release();
        size_t Buffers() const { return data_.size(); }

      private:
        std::vector<std::vector<uint8_t>> data_;  // a ring from head_
        size_t limit_ = 1;
        size_t head_ = 0;
        size_t count_ = 0;
    };

    struct Slot {
        bool connected = false;
        bool confirmed = false;
        uint64_t clientId = 0;
        Address address;
        Key sendKey;     // server to client
        Key receiveKey;  // client to server
        int32_t timeoutSeconds = 0;
        uint64_t sequence = 0;
        double lastSendTime = 0;
        double lastReceiveTime = 0;
        std::array<uint8_t, kUserDataBytes> userData{};
        ReplayProtection replay;
        PayloadQueue queue;
    };

    // Keys for an address that has sent a valid request but owns no slot yet.
    struct EncryptionMapping {
        bool used = false;
        Address address;
        Key sendKey;
        Key receiveKey;
        int32_t timeoutSeconds = 0;
        double lastAccessTime = 0;
        double expireTime = 0;  // the token's expire timestamp
    };

    struct UsedToken {
        bool used = false;
        std::array<uint8_t, kMacBytes> mac{};
        Address address;
        double time = 0;
    };

    void ProcessDatagram(std::span<uint8_t> datagram, const Address& from);
    DropReason ProcessConnectionRequest(std::span<uint8_t> datagram, const Address& from);
    DropReason ProcessConnectionResponse(std::span<const uint8_t> data, const Address& from,
                                         EncryptionMapping& mapping);
    DropReason ProcessSlotPacket(int index, PacketType type, std::span<const uint8_t> data);
    bool RecordToken(std::span<const uint8_t, kMacBytes> mac, const Address& from);
    EncryptionMapping* FindMapping(const Address& address);
    bool AddMapping(const EncryptionMapping& mapping);
    int FindSlot(const Address& address) const;
    int FindClientId(uint64_t clientId) const;
    int FindFreeSlot() const;
    void ConnectSlot(int index, const EncryptionMapping& mapping, const uint8_t* userData,
                     uint64_t clientId);
    void DisconnectSlot(int index, bool sendDisconnectPackets);
    void SendKeepAlive(int index);
    void SendToSlot(int index, PacketType type, std::span<const uint8_t> data);
    void SendGlobal(const Address& to, PacketType type, std::span<const uint8_t> data,
                    const Key& key);
    // The batch's next datagram: room for it, flushing a full batch first.
    std::span<uint8_t, kMaxPacketBytes> SendRoom();
    // Queues `size` bytes of SendRoom for `to`; sent now outside a batch.
    void QueueSend(const Address& to, size_t size);
    void FlushSends();
    bool ValidIndex(int clientIndex) const;

    ServerConfig config_;
    std::optional<Socket> socket_;
    Address publicAddress_;
    double time_ = 0;
    uint64_t globalSequence_ = 0;
    uint64_t challengeSequence_ = 0;
    Key challengeKey_;
    std::vector<Slot> slots_;
    // A connected slot by its client's address: every datagram looks its sender up.
    std::unordered_map<Address, int, AddressHash> slotOf_;
    std::vector<EncryptionMapping> mappings_;
    std::vector<UsedToken> usedTokens_;
    Counters counters_;
    ClientHandler onConnected_;
    ClientHandler onDisconnected_;

    std::unique_ptr<ReceiveBatch> receiveBatch_;  // 40 KB: off the owner's stack
    std::unique_ptr<SendBatch> sendBatch_;        // 40 KB as well
    int batching_ = 0;                            // live SendBatchScopes
};

}  // namespace vexor::netcode

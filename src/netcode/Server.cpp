/*
 * Runs the server side of the connection handshake and carries payloads for a fixed number of
 * client slots. A valid request stores the token's keys in a mapping for the sender's address and
 * is answered with a challenge; a valid response moves those keys into a free slot. From then on
 * datagrams from that address go to the slot, whose queue holds payloads until the owner reads
 * them. Update drives receiving, keep-alives and timeouts against one stored time, and outgoing
 * packets pass through a shared batch. Start must succeed before clients can be served.
 */
#include "netcode/Server.h"

#include <algorithm>

#include "common/Log.h"
#include "netcode/ByteIO.h"
#include "netcode/ChallengeToken.h"
#include "netcode/ConnectToken.h"
#include "netcode/Packet.h"

namespace vexor::netcode {

namespace {

// Requests are absent because ProcessDatagram sends them down another path. Denials and challenges
// are packets the server itself sends, so ReadPacket refuses them as NotExpected.
constexpr uint8_t kServerReads =
    PacketMask(PacketType::ConnectionResponse) | PacketMask(PacketType::KeepAlive) |
    PacketMask(PacketType::Payload) | PacketMask(PacketType::Disconnect);

// Global packets and slot packets can use the same server-to-client key, and the sequence goes
// into the encryption. Starting the global counter in the upper half of the range keeps it apart
// from slot counters, which start at 0.
constexpr uint64_t kGlobalSequenceStart = uint64_t(1) << 63;
// With 16 clients each table has 64 entries, so more handshakes can be pending than there are
// slots.
constexpr int kTablesPerClient = 4;  // encryption mappings and used tokens per slot

// A timeout of zero or less turns off the idle limit, but the token's own expiry still applies.
// With a last access at 100 and a timeout of 5, the mapping is live at 105 and expired just after.
bool MappingExpired(const auto& mapping, double time) {
    return (mapping.timeoutSeconds > 0 && mapping.lastAccessTime + mapping.timeoutSeconds < time) ||
           mapping.expireTime < time;
}

}  // namespace

// Copies the payload into the ring and refuses it once limit_ buffers are full. A buffer is added
// just when the existing ones are all occupied. For example, with buffers A B C and head_ at 1,
// the oldest is B; rotating gives B C A, and the new buffer D then follows A in reading order.
bool Server::PayloadQueue::Push(std::span<const uint8_t> payload) {
    if (count_ == data_.size()) {
        if (data_.size() >= limit_)
            return false;
        // Unroll the ring so the new buffer goes at its end; the buffers
        // themselves stay where they are.
        std::rotate(data_.begin(), data_.begin() + std::ptrdiff_t(head_), data_.end());
        head_ = 0;
        data_.emplace_back().reserve(kMaxPayloadBytes);
    }
    std::vector<uint8_t>& slot = data_[(head_ + count_) % data_.size()];
    slot.assign(payload.begin(), payload.end());
    ++count_;
    return true;
}

// limit_ survives, so the slot can serve its next client without another SetLimit.
void Server::PayloadQueue::Release() {
    Clear();
    data_ = {};
}

// The span points into the ring's own buffer, which is now free for reuse: a later Push may
// overwrite it and Release frees it.
std::optional<std::span<const uint8_t>> Server::PayloadQueue::Pop() {
    if (count_ == 0)
        return std::nullopt;
    std::span<const uint8_t> payload(data_[head_]);
    head_ = (head_ + 1) % data_.size();
    --count_;
    return payload;
}

Server::Server(ServerConfig config)
    : config_(std::move(config)),
      receiveBatch_(std::make_unique<ReceiveBatch>()),
      sendBatch_(std::make_unique<SendBatch>()) {
    // At least one slot keeps the tables from being empty, which RecordToken relies on when it
    // takes usedTokens_.front().
    config_.maxClients = std::max(config_.maxClients, 1);
}

Server::~Server() {
    // Clients still hear the disconnect; the owner, going away, hears nothing.
    onConnected_ = nullptr;
    onDisconnected_ = nullptr;
    Stop();
}

// Stops a running server first, then rebuilds the per-run state. If the socket fails to open,
// socket_ stays empty and Update and the client accessors treat the server as stopped. Counters
// are not reset, so they add up across restarts.
bool Server::Start(double time) {
    Stop();
    if (!crypto::Init()) {
        Log::Error("netcode", "server: libsodium failed to initialise");
        return false;
    }
    socket_ = Socket::Open(config_.bindAddress, config_.socketBufferBytes);
    if (!socket_)
        return false;
    publicAddress_ = config_.publicAddress.value_or(socket_->LocalAddress());
    time_ = time;
    globalSequence_ = kGlobalSequenceStart;
    challengeSequence_ = 0;
    // A fresh key lets challengeSequence_ restart at 0 without repeating a key and sequence pair,
    // and it voids challenges from an earlier run.
    challengeKey_ = Key::Random();
    slots_.assign(size_t(config_.maxClients), Slot{});
    slotOf_.clear();
    slotOf_.reserve(size_t(config_.maxClients));
    // The assignment above gave the queues their default limit of 1, so the configured one is set
    // afterwards.
    for (Slot& slot : slots_)
        slot.queue.SetLimit(config_.receiveQueueSize);
    mappings_.assign(size_t(config_.maxClients * kTablesPerClient), EncryptionMapping{});
    usedTokens_.assign(size_t(config_.maxClients * kTablesPerClient), UsedToken{});
    Log::Info("netcode", "server: listening on ", socket_->LocalAddress().ToString(), " for ",
              config_.maxClients, " clients");
    return true;
}

void Server::Stop() {
    if (!socket_)
        return;
    // Disconnect handlers run while the socket is still open, so accessors that depend on
    // ValidIndex still answer for the departing client.
    for (int i = 0; i < MaxClients(); ++i) {
        if (slots_[size_t(i)].connected)
            DisconnectSlot(i, true);
    }
    // Inside a batch scope the disconnect packets are still waiting, and they must leave before
    // the socket closes.
    FlushSends();
    socket_.reset();
    Log::Info("netcode", "server: stopped");
}

// Receiving comes first, so a packet already waiting refreshes lastReceiveTime before the timeout
// check. The batch scope covers the whole call, and replies, keep-alives and disconnects go out at
// its end or whenever the batch fills.
void Server::Update(double time) {
    if (!socket_)
        return;
    time_ = time;
    const SendBatchScope batch(*this);
    // A batch that is not full emptied the socket's queue.
    for (size_t got = ReceiveBatch::kDatagrams; got == ReceiveBatch::kDatagrams;) {
        got = socket_->ReceiveMany(*receiveBatch_);
        for (size_t i = 0; i < got; ++i) {
            ++counters_.packetsReceived;
            ProcessDatagram(receiveBatch_->Datagram(i), receiveBatch_->From(i));
        }
    }
    for (int i = 0; i < MaxClients(); ++i) {
        const Slot& slot = slots_[size_t(i)];
        if (slot.connected && slot.lastSendTime + kPacketSendInterval <= time_)
            SendKeepAlive(i);
    }
    for (int i = 0; i < MaxClients(); ++i) {
        const Slot& slot = slots_[size_t(i)];
        if (slot.connected && slot.timeoutSeconds > 0 &&
            slot.lastReceiveTime + slot.timeoutSeconds < time_) {
            Log::Info("netcode", "server: client ", i, " timed out");
            DisconnectSlot(i, true);
        }
    }
}

// Picks the keys by sender address: a connected slot comes first, then a live mapping. With
// neither, the key stays null and ReadPacket reports UnknownSender, which is why mapping can be
// used below without a null check.
void Server::ProcessDatagram(std::span<uint8_t> datagram, const Address& from) {
    DropReason drop = DropReason::None;
    if (!datagram.empty() && (datagram[0] & 0x0f) == uint8_t(PacketType::ConnectionRequest)) {
        drop = ProcessConnectionRequest(datagram, from);
    } else {
        int index = FindSlot(from);
        EncryptionMapping* mapping = index < 0 ? FindMapping(from) : nullptr;
        // A mapping has no replay window; the types that need one are not accepted until a slot
        // exists.
        PacketReadOptions options{config_.protocolId, kServerReads, nullptr, nullptr};
        if (index >= 0) {
            options.key = &slots_[size_t(index)].receiveKey;
            options.replay = &slots_[size_t(index)].replay;
        } else if (mapping) {
            options.key = &mapping->receiveKey;
        }
        PacketView packet;
        drop = ReadPacket(datagram, options, packet);
        if (drop == DropReason::None && index >= 0) {
            drop = ProcessSlotPacket(index, packet.type, packet.data);
        } else if (drop == DropReason::None) {
            // An authentic packet keeps the mapping from idling out, even when its type is then
            // refused.
            mapping->lastAccessTime = time_;
            drop = packet.type == PacketType::ConnectionResponse
                       ? ProcessConnectionResponse(packet.data, from, *mapping)
                       : DropReason::NotExpected;
        }
    }
    if (drop != DropReason::None)
        ++counters_.dropped[size_t(drop)];
}

// Checks a token from cheapest to most costly, then stores its keys and sends a challenge. No slot
// is taken yet. A client that repeats its request from the same address passes again: its token
// entry and mapping are refreshed and it gets a new challenge.
DropReason Server::ProcessConnectionRequest(std::span<uint8_t> datagram, const Address& from) {
    ConnectionRequestView request;
    if (DropReason drop = ReadConnectionRequest(datagram, config_.protocolId, request);
        drop != DropReason::None) {
        return drop;
    }
    if (double(request.expireTimestamp) <= time_)
        return DropReason::TokenExpired;
    auto sealed = request.sealedPrivate.first<kPrivateConnectTokenBytes>();
    std::array<uint8_t, kMacBytes> mac;
    // The MAC is copied while the block is still sealed, since Open works in place. It serves as
    // the token's identity in usedTokens_.
    std::copy_n(sealed.end() - kMacBytes, kMacBytes, mac.begin());
    if (!PrivateConnectToken::Open(sealed, config_.protocolId, request.expireTimestamp,
                                   request.nonce.first<kTokenNonceBytes>(), config_.privateKey)) {
        return DropReason::Undecryptable;
    }
    auto token = PrivateConnectToken::Read(sealed.first<kPrivateConnectTokenBytes - kMacBytes>());
    if (!token)
        return DropReason::BadToken;
    if (!token->serverAddresses.Contains(publicAddress_))
        return DropReason::NotForThisServer;
    if (FindSlot(from) >= 0)
        return DropReason::AddressInUse;
    if (FindClientId(token->clientId) >= 0)
        return DropReason::ClientIdInUse;
    // Recording comes after the address and client id checks, so a request refused by them does
    // not bind the token to an address.
    if (!RecordToken(mac, from))
        return DropReason::TokenReused;
    if (FindFreeSlot() < 0) {
        // A full server is an answer, not a drop, so None is returned and no drop is counted.
        SendGlobal(from, PacketType::ConnectionDenied, {}, token->serverToClientKey);
        return DropReason::None;
    }
    EncryptionMapping mapping{true,
                              from,
                              token->serverToClientKey,
                              token->clientToServerKey,
                              token->timeoutSeconds,
                              time_,
                              double(request.expireTimestamp)};
    if (!AddMapping(mapping))
        return DropReason::NoMappingRoom;

    ChallengeToken challenge{token->clientId, token->userData};
    std::array<uint8_t, kChallengeDataBytes> data;
    ByteWriter writer(data);
    // The sequence travels in clear ahead of the sealed challenge, because the server keeps no
    // copy and needs it from the response to open the token.
    writer.U64(challengeSequence_);
    auto sealedChallenge = std::span(data).subspan<8, kChallengeTokenBytes>();
    if (!challenge.Seal(sealedChallenge, challengeSequence_, challengeKey_)) {
        return DropReason::BadToken;
    }
    ++challengeSequence_;
    SendGlobal(from, PacketType::ConnectionChallenge, data, token->serverToClientKey);
    return DropReason::None;
}

// Opening the echoed challenge shows that the sender received it at this address. The client id
// and user data come from the challenge, while the keys and timeout come from the mapping.
DropReason Server::ProcessConnectionResponse(std::span<const uint8_t> data, const Address& from,
                                             EncryptionMapping& mapping) {
    ByteReader reader(data);
    uint64_t sequence = reader.U64();
    std::array<uint8_t, kChallengeTokenBytes> sealed;
    auto bytes = reader.Bytes(kChallengeTokenBytes);
    std::copy(bytes.begin(), bytes.end(), sealed.begin());
    auto challenge = ChallengeToken::Open(sealed, sequence, challengeKey_);
    if (!challenge)
        return DropReason::BadToken;
    if (FindSlot(from) >= 0)
        return DropReason::AddressInUse;
    // Checked again because the same client id may have connected from another address since the
    // request was accepted.
    if (FindClientId(challenge->clientId) >= 0)
        return DropReason::ClientIdInUse;
    int index = FindFreeSlot();
    if (index < 0) {
        SendGlobal(from, PacketType::ConnectionDenied, {}, mapping.sendKey);
        return DropReason::None;
    }
    // Copied first because the entry is released before ConnectSlot runs the connected handler.
    EncryptionMapping keys = mapping;
    mapping.used = false;  // the slot holds the keys from now on
    ConnectSlot(index, keys, challenge->userData.data(), challenge->clientId);
    return DropReason::None;
}

// Handles a packet that has already been decrypted with the slot's key.
DropReason Server::ProcessSlotPacket(int index, PacketType type, std::span<const uint8_t> data) {
    Slot& slot = slots_[size_t(index)];
    // Any authentic packet counts as a sign of life, including a payload that the full queue then
    // refuses.
    slot.lastReceiveTime = time_;
    switch (type) {
        case PacketType::KeepAlive:
            // A keep-alive or payload shows that the client considers itself connected, so
            // SendPayload stops putting a keep-alive in front of its payloads.
            slot.confirmed = true;
            return DropReason::None;
        case PacketType::Payload:
            slot.confirmed = true;
            // The replay window has already advanced, so a payload refused here is lost and a
            // repeat of the same packet would be dropped as replayed.
            if (!slot.queue.Push(data))
                return DropReason::QueueFull;
            ++counters_.payloadsReceived;
            return DropReason::None;
        case PacketType::Disconnect:
            Log::Info("netcode", "server: client ", index, " disconnected");
            DisconnectSlot(index, false);
            return DropReason::None;
        default:
            return DropReason::AddressInUse;  // a late response from a connected client
    }
}

// Ties a token to the first address that used it: the same address may repeat it, another is
// refused. A new token takes an unused entry, or else replaces the one with the oldest time.
bool Server::RecordToken(std::span<const uint8_t, kMacBytes> mac, const Address& from) {
    UsedToken* oldest = &usedTokens_.front();
    for (UsedToken& entry : usedTokens_) {
        if (entry.used && std::equal(mac.begin(), mac.end(), entry.mac.begin())) {
            if (!(entry.address == from))
                return false;
            entry.time = time_;
            return true;
        }
        // An unused entry beats a used one, and once one is found a used entry cannot displace it.
        // The loop still runs to the end, since a matching MAC may come later.
        if (!entry.used || (oldest->used && entry.time < oldest->time))
            oldest = &entry;
    }
    oldest->used = true;
    std::copy(mac.begin(), mac.end(), oldest->mac.begin());
    oldest->address = from;
    oldest->time = time_;
    return true;
}

Server::EncryptionMapping* Server::FindMapping(const Address& address) {
    for (EncryptionMapping& mapping : mappings_) {
        if (mapping.used && mapping.address == address && !MappingExpired(mapping, time_)) {
            return &mapping;
        }
    }
    return nullptr;
}

// Keeps at most one entry for an address. A free entry is just remembered during the scan, because
// an existing entry for the address may lie further on; that one is overwritten even if it has
// expired.
bool Server::AddMapping(const EncryptionMapping& mapping) {
    EncryptionMapping* free = nullptr;
    for (EncryptionMapping& entry : mappings_) {
        if (entry.used && entry.address == mapping.address) {
            entry = mapping;
            return true;
        }
        if (!free && (!entry.used || MappingExpired(entry, time_)))
            free = &entry;
    }
    if (!free)
        return false;
    *free = mapping;
    return true;
}

int Server::FindSlot(const Address& address) const {
    const auto it = slotOf_.find(address);
    return it == slotOf_.end() ? -1 : it->second;
}

int Server::FindClientId(uint64_t clientId) const {
    for (int i = 0; i < MaxClients(); ++i) {
        if (slots_[size_t(i)].connected && slots_[size_t(i)].clientId == clientId)
            return i;
    }
    return -1;
}

int Server::FindFreeSlot() const {
    for (int i = 0; i < MaxClients(); ++i) {
        if (!slots_[size_t(i)].connected)
            return i;
    }
    return -1;
}

// Fills a free slot from the mapping and the challenge. The slot must be complete before the
// keep-alive, which needs its key and address, and before the handler, which may query the client.
void Server::ConnectSlot(int index, const EncryptionMapping& mapping, const uint8_t* userData,
                         uint64_t clientId) {
    Slot& slot = slots_[size_t(index)];
    slot.connected = true;
    slot.confirmed = false;
    slot.clientId = clientId;
    slot.address = mapping.address;
    // This entry and slot.connected are set together here and cleared together in DisconnectSlot,
    // so FindSlot leads ProcessDatagram to connected slots.
    slotOf_[slot.address] = index;
    slot.sendKey = mapping.sendKey;
    slot.receiveKey = mapping.receiveKey;
    slot.timeoutSeconds = mapping.timeoutSeconds;
    slot.sequence = 0;
    slot.lastReceiveTime = time_;
    std::copy_n(userData, kUserDataBytes, slot.userData.begin());
    // State left by the slot's previous client would make this client's low sequence numbers look
    // already received.
    slot.replay.Reset();
    slot.queue.Clear();
    Log::Info("netcode", "server: client ", index, " connected from ", slot.address.ToString());
    // Tells the client its index and the slot count, and is queued before anything the handler
    // sends.
    SendKeepAlive(index);
    if (onConnected_)
        onConnected_(index);
}

// The order matters: the packets need the slot's key and address, and the handler needs the
// client's details, so clearing comes last. Pass false when the client itself has left and needs
// no notice.
void Server::DisconnectSlot(int index, bool sendDisconnectPackets) {
    if (sendDisconnectPackets) {
        for (int i = 0; i < kRedundantDisconnectPackets; ++i) {
            SendToSlot(index, PacketType::Disconnect, {});
        }
    }
    if (onDisconnected_)
        onDisconnected_(index);
    Slot& slot = slots_[size_t(index)];
    slot.connected = false;
    slot.confirmed = false;
    slot.clientId = 0;
    // The index check leaves the entry alone if the address belongs to a different slot.
    if (auto it = slotOf_.find(slot.address); it != slotOf_.end() && it->second == index)
        slotOf_.erase(it);
    slot.address = {};
    slot.sendKey = {};
    slot.receiveKey = {};
    slot.userData.fill(0);
    slot.queue.Release();
}

// The payload is two 32-bit values, the client's index and the number of slots.
void Server::SendKeepAlive(int index) {
    std::array<uint8_t, kKeepAliveDataBytes> data;
    ByteWriter writer(data);
    writer.U32(uint32_t(index));
    writer.U32(uint32_t(MaxClients()));
    SendToSlot(index, PacketType::KeepAlive, data);
}

bool Server::SendPayload(int clientIndex, std::span<const uint8_t> payload) {
    if (!ValidIndex(clientIndex) || !slots_[size_t(clientIndex)].connected || payload.empty() ||
        payload.size() > kMaxPayloadBytes) {
        return false;
    }
    // Until the client answers it may not know it is connected; a keep-alive
    // first tells it, so the payload is not dropped.
    if (!slots_[size_t(clientIndex)].confirmed)
        SendKeepAlive(clientIndex);
    SendToSlot(clientIndex, PacketType::Payload, payload);
    ++counters_.payloadsSent;
    return true;
}

size_t Server::ReceiveBuffers(int clientIndex) const {
    return ValidIndex(clientIndex) ? slots_[size_t(clientIndex)].queue.Buffers() : 0;
}

std::optional<std::span<const uint8_t>> Server::ReceivePayload(int clientIndex) {
    if (!ValidIndex(clientIndex))
        return std::nullopt;
    return slots_[size_t(clientIndex)].queue.Pop();
}

void Server::DisconnectClient(int clientIndex) {
    if (!ValidIndex(clientIndex) || !slots_[size_t(clientIndex)].connected)
        return;
    Log::Info("netcode", "server: disconnecting client ", clientIndex);
    DisconnectSlot(clientIndex, true);
}

// Each call uses up one slot sequence, so repeated disconnect packets differ on the wire and are
// not plain copies. Updating lastSendTime means other traffic postpones the next keep-alive.
void Server::SendToSlot(int index, PacketType type, std::span<const uint8_t> data) {
    Slot& slot = slots_[size_t(index)];
    const size_t size =
        WritePacket(SendRoom(), type, slot.sequence++, data, config_.protocolId, slot.sendKey);
    slot.lastSendTime = time_;
    QueueSend(slot.address, size);
}

// For addresses without a slot: the caller supplies the key, and the server-wide counter supplies
// the sequence.
void Server::SendGlobal(const Address& to, PacketType type, std::span<const uint8_t> data,
                        const Key& key) {
    const size_t size =
        WritePacket(SendRoom(), type, globalSequence_++, data, config_.protocolId, key);
    QueueSend(to, size);
}

std::span<uint8_t, kMaxPacketBytes> Server::SendRoom() {
    if (sendBatch_->Full())
        FlushSends();
    return sendBatch_->Next();
}

// A packet that cannot be queued counts as a send failure and is not retried. With no scope open
// the batch is flushed at once, so a lone packet does not wait for the next Update.
void Server::QueueSend(const Address& to, size_t size) {
    if (!socket_ || !sendBatch_->Push(to, size, socket_->LocalAddress().GetType())) {
        ++counters_.sendFailures;
        return;
    }
    if (batching_ == 0)
        FlushSends();
}

// The batch is cleared whatever the socket accepted, so unsent datagrams are dropped and counted.
// If 10 are queued and 7 go out, packetsSent grows by 7 and sendFailures by 3.
void Server::FlushSends() {
    const size_t queued = sendBatch_->Count();
    if (queued == 0)
        return;
    const size_t sent = socket_ ? socket_->SendMany(*sendBatch_) : 0;
    sendBatch_->Clear();
    counters_.packetsSent += sent;
    counters_.sendFailures += queued - sent;
}

// Needs an open socket as well as an index in range: slots_ is empty before the first Start and
// keeps its old entries after Stop.
bool Server::ValidIndex(int clientIndex) const {
    return socket_ && clientIndex >= 0 && clientIndex < MaxClients();
}

bool Server::ClientConnected(int clientIndex) const {
    return ValidIndex(clientIndex) && slots_[size_t(clientIndex)].connected;
}

uint64_t Server::ClientId(int clientIndex) const {
    return ClientConnected(clientIndex) ? slots_[size_t(clientIndex)].clientId : 0;
}

std::span<const uint8_t, kUserDataBytes> Server::ClientUserData(int clientIndex) const {
    // Static storage lets the returned span of zeros outlive the call.
    static const std::array<uint8_t, kUserDataBytes> kNone{};
    if (!ClientConnected(clientIndex))
        return kNone;
    return slots_[size_t(clientIndex)].userData;
}

Address Server::ClientAddress(int clientIndex) const {
    return ClientConnected(clientIndex) ? slots_[size_t(clientIndex)].address : Address();
}

int Server::ConnectedClientCount() const {
    return int(std::count_if(slots_.begin(), slots_.end(),
                             [](const Slot& slot) { return slot.connected; }));
}

const Address& Server::BoundAddress() const {
    // Static because a reference is returned, and a stopped server has no socket address to refer
    // to.
    static const Address kNone;
    return socket_ ? socket_->LocalAddress() : kNone;
}

}  // namespace vexor::netcode

#pragma once

#include <cstdint>
#include <span>

#include "netcode/Constants.h"
#include "netcode/Counters.h"
#include "netcode/Crypto.h"
#include "netcode/ReplayProtection.h"

namespace vexor::netcode {

struct ConnectToken;

// Bytes needed for a sequence number on the wire (1..8, least significant first).
int SequenceBytes(uint64_t sequence);

// Builds an encrypted packet in out: prefix byte, sequence, sealed data, MAC.
// Returns its size, 0 when out is too small or data too long.
size_t WritePacket(std::span<uint8_t> out, PacketType type, uint64_t sequence,
                   std::span<const uint8_t> data, uint64_t protocolId, const Key& key);

// The plain 1078-byte connection request for the token.
size_t WriteConnectionRequest(std::span<uint8_t> out, const ConnectToken& token);

struct PacketView {
    PacketType type = PacketType::ConnectionRequest;
    uint64_t sequence = 0;
    std::span<const uint8_t> data;  // decrypted per-type data, inside the datagram
};

struct PacketReadOptions {
    uint64_t protocolId = 0;
    uint8_t allowedTypes = 0;            // PacketMask bits this side reads
    const Key* key = nullptr;            // receive key of the sender, if any
    ReplayProtection* replay = nullptr;  // the sender's window, if it has one
};

// Reads an encrypted packet in place, checking in this order: size, type,
// allowed type, sequence bytes, room for the MAC, key, replay window, MAC,
// then the decrypted size for the type. The window advances only after a
// successful decrypt. Returns None and fills out on success.
DropReason ReadPacket(std::span<uint8_t> datagram, const PacketReadOptions& options,
                      PacketView& out);

struct ConnectionRequestView {
    uint64_t expireTimestamp = 0;
    std::span<const uint8_t> nonce;    // kTokenNonceBytes
    std::span<uint8_t> sealedPrivate;  // kPrivateConnectTokenBytes, opened in place
};

// Size, version and protocol id of a connection request; the rest of the
// checks need the server's clock and key.
DropReason ReadConnectionRequest(std::span<uint8_t> datagram, uint64_t protocolId,
                                 ConnectionRequestView& out);

}  // namespace vexor::netcode

/*
 * Turns packets into datagram bytes and back, working in buffers the caller owns. Encrypted
 * packets carry a clear prefix and sequence followed by sealed data; the prefix is authenticated
 * along with the version and protocol id, and the sequence goes to the cipher with the key.
 * Reading runs the cheap header checks before decryption and hands back views into the same
 * datagram, so results last as long as that buffer is left alone. Connection requests have a fixed
 * layout of their own and are written and read by a separate pair of functions.
 */
#include "netcode/Packet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "netcode/ByteIO.h"
#include "netcode/ConnectToken.h"

namespace vexor::netcode {
namespace {

constexpr size_t kAssociatedBytes = kVersionInfo.size() + 8 + 1;
constexpr size_t kMinEncryptedPacket = 18;  // prefix, one sequence byte, MAC: an empty packet

// Builds the additional data that is authenticated but not sent as such. Writer and reader must
// produce identical bytes, so a different protocol id or an altered prefix makes Open fail.
std::array<uint8_t, kAssociatedBytes> Associated(uint64_t protocolId, uint8_t prefix) {
    std::array<uint8_t, kAssociatedBytes> associated{};
    ByteWriter writer(associated);
    writer.Bytes(kVersionInfo);
    writer.U64(protocolId);
    writer.U8(prefix);
    return associated;
}

// Checks the size of the decrypted data, without the MAC. A connection request has no valid size
// here because it does not travel in the encrypted format.
bool DataSizeFits(PacketType type, size_t size) {
    switch (type) {
        case PacketType::ConnectionDenied:
        case PacketType::Disconnect:
            return size == 0;
        case PacketType::ConnectionChallenge:
        case PacketType::ConnectionResponse:
            return size == kChallengeDataBytes;
        case PacketType::KeepAlive:
            return size == kKeepAliveDataBytes;
        case PacketType::Payload:
            return size >= 1 && size <= kMaxPayloadBytes;
        case PacketType::ConnectionRequest:
            return false;
    }
    return false;
}

// Handshake types are left out, so ReadPacket neither tests them against the window nor lets them
// advance it.
bool Replayable(PacketType type) {
    return type == PacketType::KeepAlive || type == PacketType::Payload ||
           type == PacketType::Disconnect;
}

}  // namespace

int SequenceBytes(uint64_t sequence) {
    int bytes = 1;
    // Stopping at 8 also avoids a shift by 64, which is undefined. Zero still takes one byte; 255
    // takes one and 256 takes two, since 256 >> 8 is 1.
    while (bytes < 8 && (sequence >> (8 * bytes)) != 0)
        ++bytes;
    return bytes;
}

size_t WritePacket(std::span<uint8_t> out, PacketType type, uint64_t sequence,
                   std::span<const uint8_t> data, uint64_t protocolId, const Key& key) {
    int sequenceBytes = SequenceBytes(sequence);
    size_t header = 1 + size_t(sequenceBytes);
    size_t total = header + data.size() + kMacBytes;
    // Everything is checked before the first write, so a refusal here leaves out untouched.
    if (type == PacketType::ConnectionRequest || data.size() > kMaxPayloadBytes ||
        out.size() < total) {
        return 0;
    }
    // The high half holds the sequence length and the low half the type: a sequence of 1000 takes
    // two bytes, so the prefix is 0x20 | type and the bytes 0xe8 0x03 follow.
    uint8_t prefix = uint8_t(sequenceBytes << 4 | uint8_t(type));
    out[0] = prefix;
    for (int i = 0; i < sequenceBytes; ++i)
        out[1 + i] = uint8_t(sequence >> (8 * i));
    // memmove allows data to overlap out, and the test keeps an empty span's possibly null pointer
    // away from it.
    if (!data.empty())
        std::memmove(out.data() + header, data.data(), data.size());
    auto associated = Associated(protocolId, prefix);
    if (!crypto::Seal(out.subspan(header, data.size() + kMacBytes), data.size(), associated,
                      sequence, key)) {
        return 0;
    }
    return total;
}

size_t WriteConnectionRequest(std::span<uint8_t> out, const ConnectToken& token) {
    if (out.size() < kConnectionRequestBytes)
        return 0;
    ByteWriter writer(out);
    writer.U8(uint8_t(PacketType::ConnectionRequest));
    writer.Bytes(kVersionInfo);
    writer.U64(token.protocolId);
    writer.U64(token.expireTimestamp);
    writer.Bytes(token.nonce);
    writer.Bytes(token.sealedPrivate);
    return writer.Ok() ? writer.Position() : 0;
}

DropReason ReadPacket(std::span<uint8_t> datagram, const PacketReadOptions& options,
                      PacketView& out) {
    if (datagram.size() < kMinEncryptedPacket)
        return DropReason::TooShort;
    // Longer than any valid packet: its decrypted size could never fit.
    if (datagram.size() > kMaxPacketBytes)
        return DropReason::BadSize;
    uint8_t prefix = datagram[0];
    uint8_t typeValue = prefix & 0x0f;
    // This must precede the cast and PacketMask below, which expect a known type.
    if (typeValue >= kPacketTypeCount)
        return DropReason::BadType;
    auto type = PacketType(typeValue);
    if ((options.allowedTypes & PacketMask(type)) == 0 || type == PacketType::ConnectionRequest) {
        return DropReason::NotExpected;
    }
    int sequenceBytes = prefix >> 4;
    if (sequenceBytes < 1 || sequenceBytes > 8)
        return DropReason::BadSequenceBytes;
    size_t header = 1 + size_t(sequenceBytes);
    // The minimum size above allows for one sequence byte. With eight, the header is 9 bytes and
    // at least 25 are needed, so the room is checked again before the sequence is read.
    if (datagram.size() < header + kMacBytes)
        return DropReason::BadSequenceBytes;
    if (!options.key)
        return DropReason::UnknownSender;
    uint64_t sequence = 0;
    for (int i = 0; i < sequenceBytes; ++i)
        sequence |= uint64_t(datagram[1 + i]) << (8 * i);
    // A null window means no replay check, either because the type is exempt or because the caller
    // has none for this sender.
    ReplayProtection* replay = Replayable(type) ? options.replay : nullptr;
    if (replay && replay->AlreadyReceived(sequence))
        return DropReason::Replayed;
    auto sealed = datagram.subspan(header);
    auto associated = Associated(options.protocolId, prefix);
    if (!crypto::Open(sealed, associated, sequence, *options.key))
        return DropReason::Undecryptable;
    // Until Open succeeds the sequence is unproven; advancing earlier would let a bogus high
    // number make genuine packets look too old. An authentic packet uses up its sequence even if
    // its size is refused below.
    if (replay)
        replay->Advance(sequence);
    auto data = sealed.first(sealed.size() - kMacBytes);
    if (!DataSizeFits(type, data.size()))
        return DropReason::BadSize;
    out = {type, sequence, data};
    return DropReason::None;
}

DropReason ReadConnectionRequest(std::span<uint8_t> datagram, uint64_t protocolId,
                                 ConnectionRequestView& out) {
    if (datagram.size() != kConnectionRequestBytes)
        return DropReason::TooShort;
    ByteReader reader(datagram);
    reader.U8();
    auto version = reader.Bytes(kVersionInfo.size());
    if (!std::equal(version.begin(), version.end(), kVersionInfo.begin())) {
        return DropReason::BadVersion;
    }
    if (reader.U64() != protocolId)
        return DropReason::WrongProtocol;
    out.expireTimestamp = reader.U64();
    // The nonce and sealed block are taken from datagram rather than the reader, because the
    // sealed part must be a writable span for decryption in place.
    size_t at = reader.Position();
    out.nonce = datagram.subspan(at, kTokenNonceBytes);
    out.sealedPrivate = datagram.subspan(at + kTokenNonceBytes, kPrivateConnectTokenBytes);
    return DropReason::None;
}

}  // namespace vexor::netcode

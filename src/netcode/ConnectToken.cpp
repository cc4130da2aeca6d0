/*
 * Turns connect tokens into fixed-size byte blocks and back, and encrypts the part meant for the
 * server. GenerateConnectToken fills a private and a public token with the same addresses, timeout
 * and session keys, writes and seals the private one, then embeds it in the public one.
 * ConnectToken::Read parses the public fields and carries the sealed block along as opaque bytes.
 * The holder of the private key calls Open on that block first and PrivateConnectToken::Read on
 * the result. The layouts carry no field tags, so each Write and its Read must keep the same field
 * order.
 */
#include "netcode/ConnectToken.h"

#include <algorithm>

#include "netcode/ByteIO.h"

namespace vexor::netcode {
namespace {

// 13 version bytes plus two 64-bit integers, 29 bytes in all.
constexpr size_t kPrivateAssociatedBytes = kVersionInfo.size() + 8 + 8;

// Builds the data that is authenticated along with the private token but not encrypted. Seal and
// Open both call this, so a block sealed for one protocol id and expiry fails to open with any
// other pair.
std::array<uint8_t, kPrivateAssociatedBytes> PrivateAssociated(uint64_t protocolId,
                                                               uint64_t expireTimestamp) {
    std::array<uint8_t, kPrivateAssociatedBytes> associated{};
    ByteWriter writer(associated);
    writer.Bytes(kVersionInfo);
    writer.U64(protocolId);
    writer.U64(expireTimestamp);
    return associated;
}

// An IPv4 entry takes 1 + 4 + 2 = 7 bytes and an IPv6 entry 1 + 16 + 2 = 19, so a full list of 32
// IPv6 addresses takes 4 + 32 * 19 = 612 bytes.
void WriteAddresses(ByteWriter& writer, const ServerAddressList& list) {
    writer.U32(uint32_t(list.Size()));
    for (const Address& address : list.Items()) {
        writer.U8(uint8_t(address.GetType()));
        if (address.GetType() == Address::Type::IPv4) {
            writer.Bytes(address.IPv4Bytes());
        } else {
            for (uint16_t group : address.IPv6Groups())
                writer.U16(group);
        }
        writer.U16(address.Port());
    }
}

bool ReadAddresses(ByteReader& reader, ServerAddressList& list, std::string_view* error) {
    // The reasons are string literals, so the view handed out stays valid after the return.
    auto fail = [error](std::string_view why) {
        if (error)
            *error = why;
        return false;
    };
    uint32_t count = reader.U32();
    // Checked before the loop, so a hostile count such as 4 billion cannot drive it; an empty list
    // is refused as well.
    if (count < 1 || count > kMaxServerAddresses)
        return fail("server address count out of range");
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = reader.U8();
        if (type == uint8_t(Address::Type::IPv4)) {
            std::array<uint8_t, 4> bytes{};
            auto raw = reader.Bytes(4);
            // A short read leaves the zeroed bytes in place; the Ok check after the loop then
            // rejects the whole list.
            if (raw.size() == 4)
                std::copy(raw.begin(), raw.end(), bytes.begin());
            list.Add(Address::IPv4(bytes, reader.U16()));
        } else if (type == uint8_t(Address::Type::IPv6)) {
            std::array<uint16_t, 8> groups{};
            for (uint16_t& group : groups)
                group = reader.U16();
            list.Add(Address::IPv6(groups, reader.U16()));
        } else {
            return fail("unknown server address type");
        }
    }
    return reader.Ok() || fail("address list runs past the end");
}

// Falls back to a default key when fewer than 32 bytes remain, since first() needs the full
// length. Both callers check reader.Ok() before they return a token holding the result.
Key ReadKey(ByteReader& reader) {
    auto raw = reader.Bytes(kKeyBytes);
    if (raw.size() != kKeyBytes)
        return Key();
    return Key(raw.first<kKeyBytes>());
}

}  // namespace

// Refuses an invalid address or a 33rd entry and leaves the list as it was. Duplicates are kept.
bool ServerAddressList::Add(const Address& address) {
    if (count_ == items_.size() || !address.Valid())
        return false;
    items_[count_++] = address;
    return true;
}

bool ServerAddressList::Contains(const Address& address) const {
    auto items = Items();
    return std::find(items.begin(), items.end(), address) != items.end();
}

bool PrivateConnectToken::Write(std::span<uint8_t, kPrivateConnectTokenBytes> out) const {
    // Clears the padding and the MAC area, so no stale bytes from the caller's buffer get sealed
    // into the token.
    std::fill(out.begin(), out.end(), 0);
    if (serverAddresses.Size() == 0)
        return false;
    // Stops the writer at 1024 - 16 = 1008 bytes to keep the MAC area free. The largest content is
    // 8 + 4 + 612 + 64 + 256 = 944 bytes, so a full address list still fits.
    ByteWriter writer(out.first<kPrivateConnectTokenBytes - kMacBytes>());
    writer.U64(clientId);
    writer.U32(uint32_t(timeoutSeconds));
    WriteAddresses(writer, serverAddresses);
    writer.Bytes(clientToServerKey.Bytes());
    writer.Bytes(serverToClientKey.Bytes());
    writer.Bytes(userData);
    return writer.Ok();
}

std::optional<PrivateConnectToken> PrivateConnectToken::Read(std::span<const uint8_t> plain) {
    ByteReader reader(plain);
    PrivateConnectToken token;
    token.clientId = reader.U64();
    // The cast restores the sign: -1 is written as 0xFFFFFFFF and comes back as -1, which means no
    // timeouts.
    token.timeoutSeconds = int32_t(reader.U32());
    if (!ReadAddresses(reader, token.serverAddresses, nullptr))
        return std::nullopt;
    token.clientToServerKey = ReadKey(reader);
    token.serverToClientKey = ReadKey(reader);
    auto userData = reader.Bytes(kUserDataBytes);
    // One check covers both keys and the user data, before any of them can reach the caller.
    if (!reader.Ok())
        return std::nullopt;
    std::copy(userData.begin(), userData.end(), token.userData.begin());
    return token;
}

// Expects the plain form from Write in the buffer. The first 1008 bytes are encrypted in place and
// the MAC fills the last 16.
bool PrivateConnectToken::Seal(std::span<uint8_t, kPrivateConnectTokenBytes> buffer,
                               uint64_t protocolId, uint64_t expireTimestamp,
                               std::span<const uint8_t, kTokenNonceBytes> nonce,
                               const Key& privateKey) {
    auto associated = PrivateAssociated(protocolId, expireTimestamp);
    return crypto::SealX(buffer, kPrivateConnectTokenBytes - kMacBytes, associated, nonce,
                         privateKey);
}

// Needs the same protocol id, expiry and nonce that were used for sealing. Use the buffer only
// when this returns true.
bool PrivateConnectToken::Open(std::span<uint8_t, kPrivateConnectTokenBytes> buffer,
                               uint64_t protocolId, uint64_t expireTimestamp,
                               std::span<const uint8_t, kTokenNonceBytes> nonce,
                               const Key& privateKey) {
    auto associated = PrivateAssociated(protocolId, expireTimestamp);
    return crypto::OpenX(buffer, associated, nonce, privateKey);
}

bool ConnectToken::Write(std::span<uint8_t, kConnectTokenBytes> out) const {
    std::fill(out.begin(), out.end(), 0);
    ByteWriter writer(out);
    writer.Bytes(kVersionInfo);
    writer.U64(protocolId);
    writer.U64(createTimestamp);
    writer.U64(expireTimestamp);
    // The nonce, protocol id and expiry travel in the clear because Open needs them before it can
    // decrypt the block.
    writer.Bytes(nonce);
    writer.Bytes(sealedPrivate);
    writer.U32(uint32_t(timeoutSeconds));
    WriteAddresses(writer, serverAddresses);
    writer.Bytes(clientToServerKey.Bytes());
    writer.Bytes(serverToClientKey.Bytes());
    // An empty list counts as failure because Read rejects an address count of zero.
    return writer.Ok() && serverAddresses.Size() > 0;
}

std::optional<ConnectToken> ConnectToken::Read(std::span<const uint8_t> bytes,
                                               std::string_view* error) {
    auto fail = [error](std::string_view why) -> std::optional<ConnectToken> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The exact size also guards the unchecked copies below: the fields up to the timeout end at
    // byte 13 + 24 + 24 + 1024 + 4 = 1089, well inside 2048.
    if (bytes.size() != kConnectTokenBytes)
        return fail("connect token is not 2048 bytes");
    ByteReader reader(bytes);
    auto version = reader.Bytes(kVersionInfo.size());
    if (!std::equal(version.begin(), version.end(), kVersionInfo.begin())) {
        return fail("connect token has another version");
    }
    ConnectToken token;
    token.protocolId = reader.U64();
    token.createTimestamp = reader.U64();
    token.expireTimestamp = reader.U64();
    auto nonce = reader.Bytes(kTokenNonceBytes);
    std::copy(nonce.begin(), nonce.end(), token.nonce.begin());
    auto sealed = reader.Bytes(kPrivateConnectTokenBytes);
    std::copy(sealed.begin(), sealed.end(), token.sealedPrivate.begin());
    token.timeoutSeconds = int32_t(reader.U32());
    // Collected locally so that fail alone deals with a null error pointer.
    std::string_view why;
    if (!ReadAddresses(reader, token.serverAddresses, &why))
        return fail(why);
    token.clientToServerKey = ReadKey(reader);
    token.serverToClientKey = ReadKey(reader);
    if (!reader.Ok())
        return fail("connect token runs past the end");
    // Compares the token's own two times and reads no clock, so a token that has already expired
    // still parses. Equal times are accepted.
    if (token.createTimestamp > token.expireTimestamp) {
        return fail("connect token created after it expires");
    }
    return token;
}

std::optional<std::array<uint8_t, kConnectTokenBytes>> GenerateConnectToken(
    const ConnectTokenParams& params, const Key& privateKey) {
    // Init has to succeed before the random keys and nonce are drawn below.
    if (params.serverAddresses.Size() == 0 || !crypto::Init())
        return std::nullopt;
    PrivateConnectToken secret;
    secret.clientId = params.clientId;
    secret.timeoutSeconds = params.timeoutSeconds;
    secret.serverAddresses = params.serverAddresses;
    secret.clientToServerKey = Key::Random();
    secret.serverToClientKey = Key::Random();
    secret.userData = params.userData;

    ConnectToken token;
    token.protocolId = params.protocolId;
    token.createTimestamp = params.createTimestamp;
    // Created at 1000 with 30 seconds to live gives an expiry of 1030. It must be set before Seal,
    // which authenticates it.
    token.expireTimestamp = params.createTimestamp + params.expireSeconds;
    crypto::RandomBytes(token.nonce);
    token.timeoutSeconds = params.timeoutSeconds;
    token.serverAddresses = params.serverAddresses;
    // Both halves carry the same pair of keys, so client and server can read each other's packets
    // without a key exchange.
    token.clientToServerKey = secret.clientToServerKey;
    token.serverToClientKey = secret.serverToClientKey;
    // The plain private token is written straight into sealedPrivate and then encrypted there, so
    // the order of the two calls matters.
    if (!secret.Write(token.sealedPrivate) ||
        !PrivateConnectToken::Seal(token.sealedPrivate, token.protocolId, token.expireTimestamp,
                                   token.nonce, privateKey)) {
        return std::nullopt;
    }
    std::array<uint8_t, kConnectTokenBytes> bytes;
    if (!token.Write(bytes))
        return std::nullopt;
    return bytes;
}

}  // namespace vexor::netcode

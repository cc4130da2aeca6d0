#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "netcode/Address.h"
#include "netcode/Constants.h"
#include "netcode/Crypto.h"

namespace vexor::netcode {

// Up to 32 server addresses in the order a client tries them; fixed storage so
// reading a token never allocates.
class ServerAddressList {
  public:
    bool Add(const Address& address);
    std::span<const Address> Items() const { return {items_.data(), count_}; }
    size_t Size() const { return count_; }
    bool Contains(const Address& address) const;

  private:
    std::array<Address, kMaxServerAddresses> items_{};
    size_t count_ = 0;
};

// The part of a connect token only the server can read.
struct PrivateConnectToken {
    uint64_t clientId = 0;
    int32_t timeoutSeconds = 0;  // negative: no timeouts
    ServerAddressList serverAddresses;
    Key clientToServerKey;
    Key serverToClientKey;
    std::array<uint8_t, kUserDataBytes> userData{};

    // Writes the plain 1024-byte form, zero padded (the last 16 bytes are
    // where Seal puts the MAC).
    bool Write(std::span<uint8_t, kPrivateConnectTokenBytes> out) const;
    // Reads the plain form; nothing when the address list is unreadable.
    static std::optional<PrivateConnectToken> Read(std::span<const uint8_t> plain);

    // Encrypts / decrypts the 1024-byte form in place.
    static bool Seal(std::span<uint8_t, kPrivateConnectTokenBytes> buffer, uint64_t protocolId,
                     uint64_t expireTimestamp, std::span<const uint8_t, kTokenNonceBytes> nonce,
                     const Key& privateKey);
    static bool Open(std::span<uint8_t, kPrivateConnectTokenBytes> buffer, uint64_t protocolId,
                     uint64_t expireTimestamp, std::span<const uint8_t, kTokenNonceBytes> nonce,
                     const Key& privateKey);
};

// The 2048-byte token a matchmaker hands a client.
struct ConnectToken {
    uint64_t protocolId = 0;
    uint64_t createTimestamp = 0;
    uint64_t expireTimestamp = 0;
    std::array<uint8_t, kTokenNonceBytes> nonce{};
    std::array<uint8_t, kPrivateConnectTokenBytes> sealedPrivate{};
    int32_t timeoutSeconds = 0;
    ServerAddressList serverAddresses;
    Key clientToServerKey;
    Key serverToClientKey;

    bool Write(std::span<uint8_t, kConnectTokenBytes> out) const;
    // Checks size, version, the address list and create <= expire; error names
    // the first problem found.
    static std::optional<ConnectToken> Read(std::span<const uint8_t> bytes,
                                            std::string_view* error = nullptr);
};

struct ConnectTokenParams {
    uint64_t protocolId = 0;
    uint64_t createTimestamp = 0;  // unix seconds, the server's clock
    uint32_t expireSeconds = 30;
    int32_t timeoutSeconds = 10;
    uint64_t clientId = 0;
    ServerAddressList serverAddresses;
    std::array<uint8_t, kUserDataBytes> userData{};
};

// Makes a token with fresh random keys and nonce. Nothing when the parameters
// cannot form a valid token (no addresses).
std::optional<std::array<uint8_t, kConnectTokenBytes>> GenerateConnectToken(
    const ConnectTokenParams& params, const Key& privateKey);

}  // namespace vexor::netcode

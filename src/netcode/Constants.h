#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexor::netcode {

// "NETCODE 1.02" with its terminating zero, as it appears on the wire.
inline constexpr std::array<uint8_t, 13> kVersionInfo = {'N', 'E', 'T', 'C', 'O', 'D', 'E',
                                                         ' ', '1', '.', '0', '2', 0};

inline constexpr size_t kConnectTokenBytes = 2048;
inline constexpr size_t kPrivateConnectTokenBytes = 1024;
inline constexpr size_t kUserDataBytes = 256;
inline constexpr size_t kKeyBytes = 32;
inline constexpr size_t kMacBytes = 16;
inline constexpr size_t kTokenNonceBytes = 24;
inline constexpr size_t kPacketNonceBytes = 12;
inline constexpr size_t kChallengeTokenBytes = 300;
inline constexpr size_t kMaxPayloadBytes = 1200;
inline constexpr size_t kConnectionRequestBytes = 1078;
inline constexpr size_t kMaxServerAddresses = 32;
// Largest datagram either side sends: prefix, 8 sequence bytes, payload, MAC.
inline constexpr size_t kMaxPacketBytes = 1 + 8 + kMaxPayloadBytes + kMacBytes;
// Challenge and response carry the challenge sequence plus the sealed token.
inline constexpr size_t kChallengeDataBytes = 8 + kChallengeTokenBytes;
inline constexpr size_t kKeepAliveDataBytes = 8;

inline constexpr double kPacketSendInterval = 0.1;  // request, response and keep-alive rate
inline constexpr int kRedundantDisconnectPackets = 10;
inline constexpr size_t kReplayWindow = 256;

enum class PacketType : uint8_t {
    ConnectionRequest = 0,
    ConnectionDenied = 1,
    ConnectionChallenge = 2,
    ConnectionResponse = 3,
    KeepAlive = 4,
    Payload = 5,
    Disconnect = 6,
};
inline constexpr int kPacketTypeCount = 7;

// A set of packet types a side is willing to read.
constexpr uint8_t PacketMask(PacketType type) {
    return uint8_t(1u << static_cast<uint8_t>(type));
}

}  // namespace vexor::netcode

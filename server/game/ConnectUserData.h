#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vexor::server::game {

// The 256 user-data bytes of a netcode.io connect token as the matchmaker
// writes them and the game server reads them back:
//   byte 0        layout version (1)
//   then three fields, each a length byte followed by that many bytes:
//   user id (at most 64), display name (at most 64), room id (at most 16);
//   the rest is zero.
struct ConnectUserData {
    static constexpr std::size_t kSize = 256;
    static constexpr uint8_t kVersion = 1;
    static constexpr std::size_t kMaxUserId = 64;
    static constexpr std::size_t kMaxName = 64;
    static constexpr std::size_t kMaxRoomId = 16;

    std::string userId;
    std::string name;
    std::string roomId;

    // Nothing when a field is longer than its limit.
    std::optional<std::array<uint8_t, kSize>> Encode() const;
    // Nothing for another version, a field past its limit or the buffer's end,
    // or non-zero bytes after the last field.
    static std::optional<ConnectUserData> Decode(std::span<const uint8_t> bytes);

    friend bool operator==(const ConnectUserData&, const ConnectUserData&) = default;
};

}  // namespace vexor::server::game

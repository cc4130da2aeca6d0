#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "netcode/Constants.h"
#include "netcode/Crypto.h"

namespace vexor::netcode {

// What the server hands a client in its challenge and gets back in the
// response; only the server's own key opens it.
struct ChallengeToken {
    uint64_t clientId = 0;
    std::array<uint8_t, kUserDataBytes> userData{};

    // Writes and encrypts the 300-byte form; nonce from the challenge sequence.
    bool Seal(std::span<uint8_t, kChallengeTokenBytes> out, uint64_t sequence,
              const Key& key) const;
    // Decrypts in place and reads; nothing when it does not open.
    static std::optional<ChallengeToken> Open(std::span<uint8_t, kChallengeTokenBytes> buffer,
                                              uint64_t sequence, const Key& key);
};

}  // namespace vexor::netcode

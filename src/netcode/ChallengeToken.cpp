/*
 * Seals the client id and user data into a fixed-size encrypted token and opens it again. Both
 * directions need the same sequence and key, and the field order in Open must match that in Seal.
 */
#include "netcode/ChallengeToken.h"

#include <algorithm>

#include "netcode/ByteIO.h"

namespace vexor::netcode {

bool ChallengeToken::Seal(std::span<uint8_t, kChallengeTokenBytes> out, uint64_t sequence,
                          const Key& key) const {
    // Clears the whole buffer, so unused plaintext bytes are zeros and not leftovers of the
    // caller's.
    std::fill(out.begin(), out.end(), 0);
    ByteWriter writer(out);
    writer.U64(clientId);
    writer.Bytes(userData);
    return writer.Ok() && crypto::Seal(out, kChallengeTokenBytes - kMacBytes, {}, sequence, key);
}

std::optional<ChallengeToken> ChallengeToken::Open(std::span<uint8_t, kChallengeTokenBytes> buffer,
                                                   uint64_t sequence, const Key& key) {
    // Nothing is parsed until decryption has succeeded.
    if (!crypto::Open(buffer, {}, sequence, key))
        return std::nullopt;
    ByteReader reader(buffer.first<kChallengeTokenBytes - kMacBytes>());
    ChallengeToken token;
    token.clientId = reader.U64();
    auto userData = reader.Bytes(kUserDataBytes);
    std::copy(userData.begin(), userData.end(), token.userData.begin());
    return token;
}

}  // namespace vexor::netcode

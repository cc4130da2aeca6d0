#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "netcode/Constants.h"

namespace vexor::netcode {

// A 32-byte symmetric key. It has no text form on purpose, so it cannot end up
// in a log line; its bytes are wiped when it goes away.
class Key {
  public:
    Key() = default;
    explicit Key(std::span<const uint8_t, kKeyBytes> bytes);
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    ~Key();

    static Key Random();

    std::span<const uint8_t, kKeyBytes> Bytes() const { return bytes_; }
    std::span<uint8_t, kKeyBytes> MutableBytes() { return bytes_; }
    bool operator==(const Key& other) const;

  private:
    std::array<uint8_t, kKeyBytes> bytes_{};
};

// The libsodium adapter: everything the netcode needs of it and nothing more.
namespace crypto {

// Must succeed before any other call; safe to call many times.
bool Init();
void RandomBytes(std::span<uint8_t> out);
// Zeroes memory that held secrets, in a way the compiler cannot drop.
void Wipe(std::span<uint8_t> bytes);

// nonce = four zero bytes + little-endian 64-bit sequence.
std::array<uint8_t, kPacketNonceBytes> PacketNonce(uint64_t sequence);

// ChaCha20-Poly1305 (IETF), in place: buffer holds the message in its first
// messageBytes bytes and room for the 16-byte MAC right after it.
bool Seal(std::span<uint8_t> buffer, size_t messageBytes, std::span<const uint8_t> associated,
          uint64_t sequence, const Key& key);
// Decrypts buffer (ciphertext + MAC) in place; the message is the first
// buffer.size() - 16 bytes afterwards.
bool Open(std::span<uint8_t> buffer, std::span<const uint8_t> associated, uint64_t sequence,
          const Key& key);

// XChaCha20-Poly1305 (IETF) with an explicit 24-byte nonce, same in-place rules.
bool SealX(std::span<uint8_t> buffer, size_t messageBytes, std::span<const uint8_t> associated,
           std::span<const uint8_t, kTokenNonceBytes> nonce, const Key& key);
bool OpenX(std::span<uint8_t> buffer, std::span<const uint8_t> associated,
           std::span<const uint8_t, kTokenNonceBytes> nonce, const Key& key);

}  // namespace crypto
}  // namespace vexor::netcode

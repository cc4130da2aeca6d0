/*
 * Wraps libsodium's random, wiping and authenticated encryption calls behind spans and the Key
 * type. Packets use Seal and Open with a nonce derived from their sequence number, while tokens
 * use SealX and OpenX with a longer nonce from the caller. All four work in place and return false
 * when the buffer is too small or the library call fails.
 */
#include "netcode/Crypto.h"

#include <sodium.h>

#include <algorithm>

#include "netcode/ByteIO.h"

namespace vexor::netcode {

Key::Key(std::span<const uint8_t, kKeyBytes> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

Key::~Key() {
    sodium_memzero(bytes_.data(), bytes_.size());
}

Key Key::Random() {
    Key key;
    crypto::RandomBytes(key.bytes_);
    return key;
}

bool Key::operator==(const Key& other) const {
    // Compares in constant time, so the duration does not reveal how many leading bytes match.
    return sodium_memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0;
}

namespace crypto {

// The library takes raw pointers for keys, nonces and MACs, so a size mismatch would mean
// out-of-bounds access; these stop the build instead.
static_assert(crypto_aead_chacha20poly1305_ietf_KEYBYTES == kKeyBytes);
static_assert(crypto_aead_chacha20poly1305_ietf_NPUBBYTES == kPacketNonceBytes);
static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES == kMacBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kTokenNonceBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kMacBytes);

bool Init() {
    // The static runs sodium_init once, even with several threads calling. It returns 1 when the
    // library was already initialised, hence >= 0 and not == 0.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

void RandomBytes(std::span<uint8_t> out) {
    randombytes_buf(out.data(), out.size());
}

void Wipe(std::span<uint8_t> bytes) {
    sodium_memzero(bytes.data(), bytes.size());
}

// Sequence 5 gives 00 00 00 00 05 followed by seven zero bytes. A sequence must not repeat under
// one key, as reusing a nonce breaks the cipher's protection.
std::array<uint8_t, kPacketNonceBytes> PacketNonce(uint64_t sequence) {
    std::array<uint8_t, kPacketNonceBytes> nonce{};
    ByteWriter writer(nonce);
    writer.U32(0);
    writer.U64(sequence);
    return nonce;
}

bool Seal(std::span<uint8_t> buffer, size_t messageBytes, std::span<const uint8_t> associated,
          uint64_t sequence, const Key& key) {
    // A 100-byte message needs a buffer of at least 116 bytes.
    if (buffer.size() < messageBytes + kMacBytes)
        return false;
    auto nonce = PacketNonce(sequence);
    unsigned long long sealed = 0;
    return crypto_aead_chacha20poly1305_ietf_encrypt(
               buffer.data(), &sealed, buffer.data(), messageBytes, associated.data(),
               associated.size(), nullptr, nonce.data(), key.Bytes().data()) == 0;
}

bool Open(std::span<uint8_t> buffer, std::span<const uint8_t> associated, uint64_t sequence,
          const Key& key) {
    // Anything shorter cannot hold a MAC. Exactly 16 bytes is allowed and stands for an empty
    // message.
    if (buffer.size() < kMacBytes)
        return false;
    auto nonce = PacketNonce(sequence);
    unsigned long long opened = 0;
    return crypto_aead_chacha20poly1305_ietf_decrypt(
               buffer.data(), &opened, nullptr, buffer.data(), buffer.size(), associated.data(),
               associated.size(), nonce.data(), key.Bytes().data()) == 0;
}

// The 24-byte nonce is long enough to be picked at random with a negligible chance of repeating,
// so no counter is needed.
bool SealX(std::span<uint8_t> buffer, size_t messageBytes, std::span<const uint8_t> associated,
           std::span<const uint8_t, kTokenNonceBytes> nonce, const Key& key) {
    if (buffer.size() < messageBytes + kMacBytes)
        return false;
    unsigned long long sealed = 0;
    return crypto_aead_xchacha20poly1305_ietf_encrypt(
               buffer.data(), &sealed, buffer.data(), messageBytes, associated.data(),
               associated.size(), nullptr, nonce.data(), key.Bytes().data()) == 0;
}

bool OpenX(std::span<uint8_t> buffer, std::span<const uint8_t> associated,
           std::span<const uint8_t, kTokenNonceBytes> nonce, const Key& key) {
    if (buffer.size() < kMacBytes)
        return false;
    unsigned long long opened = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               buffer.data(), &opened, nullptr, buffer.data(), buffer.size(), associated.data(),
               associated.size(), nonce.data(), key.Bytes().data()) == 0;
}

}  // namespace crypto
}  // namespace vexor::netcode

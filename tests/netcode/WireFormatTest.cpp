/*
 * Packets and tokens are built with the library's writers, then compared with hand-computed bytes
 * at fixed offsets and, where they are encrypted, opened by calling libsodium itself. The same
 * bytes also go back through the library's readers, which must return the right values or the
 * right drop reason. Keys are random in each test, so expectations cover the plain header bytes,
 * the sizes and the decrypted content, never the ciphertext. The last test drives the replay
 * window alone, without any packets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

#include "netcode/ByteIO.h"
#include "netcode/ChallengeToken.h"
#include "netcode/ConnectToken.h"
#include "netcode/Packet.h"

// Byte-exact checks against libsodium directly, so that our reading of the
// format cannot agree with itself and still be wrong.
namespace vexor::netcode {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// All eight bytes differ, so a swapped or misplaced byte cannot go unnoticed.
constexpr uint64_t kProtocol = 0x0102030405060708ull;

uint64_t ReadU64(std::span<const uint8_t> bytes, size_t at) {
    ByteReader reader(bytes.subspan(at, 8));
    return reader.U64();
}

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
    ByteReader reader(bytes.subspan(at, 4));
    return reader.U32();
}

// Builds the associated data the sealed parts are bound to: 13 version bytes, the protocol id in
// little-endian order, then a tail chosen by the caller. The tail is the prefix byte for a packet
// and the expiry time for a connect token. One differing byte makes decryption fail.
std::vector<uint8_t> Associated(uint64_t protocolId, std::vector<uint8_t> tail) {
    std::vector<uint8_t> ad(kVersionInfo.begin(), kVersionInfo.end());
    for (int i = 0; i < 8; ++i)
        ad.push_back(uint8_t(protocolId >> (8 * i)));
    ad.insert(ad.end(), tail.begin(), tail.end());
    return ad;
}

TEST(WireFormatTest, SequenceNumbersUseTheFewestLittleEndianBytes) {
    struct Case {
        uint64_t sequence;
        std::vector<uint8_t> bytes;
    };
    // The cases sit on the byte boundaries: 255 still fits one byte while 256 needs two. Zero is
    // not dropped but takes one byte.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {255, {0xFF}},
        {256, {0x00, 0x01}},
        {1000, {0xE8, 0x03}},
        {0x123456, {0x56, 0x34, 0x12}},
        {uint64_t(1) << 63, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    Key key = Key::Random();
    for (const Case& c : cases) {
        std::array<uint8_t, kMaxPacketBytes> out;
        size_t size = WritePacket(out, PacketType::Payload, c.sequence, std::vector<uint8_t>{7},
                                  kProtocol, key);
        // The size is one prefix byte, the sequence bytes, the single payload byte and the
        // authentication tag. It is asserted first because the later checks rely on this layout.
        ASSERT_EQ(size, 1 + c.bytes.size() + 1 + kMacBytes) << c.sequence;
        // The prefix holds the number of sequence bytes in its high four bits and the packet type
        // in its low four. Sequence 1000 needs two bytes, so a payload packet, type 5, starts with
        // 0x25.
        EXPECT_EQ(out[0], uint8_t(c.bytes.size() << 4 | 5)) << c.sequence;
        EXPECT_THAT(std::span(out).subspan(1, c.bytes.size()), ElementsAreArray(c.bytes))
            << c.sequence;
    }
}

TEST(WireFormatTest, NonceIsFourZeroBytesThenTheSequence) {
    EXPECT_THAT(crypto::PacketNonce(0x0102030405060708ull),
                ElementsAre(0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1));
}

TEST(WireFormatTest, PayloadPacketOpensWithPlainLibsodium) {
    ASSERT_TRUE(crypto::Init());
    Key key = Key::Random();
    std::vector<uint8_t> payload = {'h', 'e', 'l', 'l', 'o'};
    std::array<uint8_t, kMaxPacketBytes> packet;
    size_t size = WritePacket(packet, PacketType::Payload, 1000, payload, kProtocol, key);
    ASSERT_EQ(size, 3 + payload.size() + kMacBytes);
    EXPECT_THAT(std::span(packet).first(3), ElementsAre(0x25, 0xE8, 0x03));

    // Sequence 1000 is 0x03E8. The packet carries just two bytes of it, but the nonce uses all
    // eight, padded with zeros.
    uint8_t nonce[12] = {0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0};
    auto ad = Associated(kProtocol, {0x25});
    std::vector<uint8_t> plain(payload.size());
    unsigned long long plainSize = 0;
    // The three header bytes stay outside the ciphertext, so decryption starts at offset 3 and
    // covers the payload plus tag. The prefix byte is still authenticated through the associated
    // data.
    ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr,
                                                        packet.data() + 3, size - 3, ad.data(),
                                                        ad.size(), nonce, key.Bytes().data()),
              0);
    EXPECT_EQ(plain, payload);
}

TEST(WireFormatTest, ConnectTokenLayout) {
    ASSERT_TRUE(crypto::Init());
    Key privateKey = Key::Random();
    ConnectTokenParams params;
    params.protocolId = kProtocol;
    params.createTimestamp = 1'700'000'000;
    params.expireSeconds = 45;
    // A negative timeout has to survive being stored in an unsigned 32-bit field, which is why it
    // is cast back to int32_t when read.
    params.timeoutSeconds = -1;
    params.clientId = 0x1122334455667788ull;
    params.serverAddresses.Add(*Address::Parse("10.20.30.40:50000"));
    params.serverAddresses.Add(*Address::Parse("[2001:db8::1]:40000"));
    params.userData.fill(0x42);
    auto bytes = GenerateConnectToken(params, privateKey);
    ASSERT_TRUE(bytes);
    std::span<const uint8_t> t(*bytes);

    EXPECT_THAT(t.first(13), ElementsAreArray(kVersionInfo));
    EXPECT_EQ(std::memcmp(t.data(), "NETCODE 1.02", 13), 0);
    EXPECT_EQ(ReadU64(t, 13), kProtocol);
    EXPECT_EQ(ReadU64(t, 21), 1'700'000'000u);
    EXPECT_EQ(ReadU64(t, 29), 1'700'000'045u);
    // nonce 37..61, sealed private part 61..1085
    EXPECT_EQ(int32_t(ReadU32(t, 1085)), -1);
    EXPECT_EQ(ReadU32(t, 1089), 2u);
    // An IPv4 entry takes 7 bytes: type 1, four address bytes in written order, and the port in
    // little-endian order. Port 50000 is 0xC350, hence 0x50, 0xC3.
    EXPECT_THAT(t.subspan(1093, 7), ElementsAre(1, 10, 20, 30, 40, 0x50, 0xC3));
    // An IPv6 entry takes 19 bytes: type 2, eight 16-bit groups and the port. Each group is
    // little-endian too, so 2001 becomes 0x01, 0x20. The entries have no padding between them:
    // 1093 + 7 = 1100, and 1100 + 19 = 1119, where the keys start.
    EXPECT_THAT(t.subspan(1100, 19), ElementsAre(2, 0x01, 0x20, 0xb8, 0x0d, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0x01, 0, 0x40, 0x9C));
    auto clientToServer = t.subspan(1119, 32);
    auto serverToClient = t.subspan(1151, 32);
    EXPECT_TRUE(std::all_of(t.begin() + 1183, t.end(), [](uint8_t b) { return b == 0; }));

    // The private part opens with libsodium alone.
    auto ad = Associated(kProtocol, {});
    // The expiry time is part of the associated data, so changing the readable copy at offset 29
    // would stop the private part from opening.
    for (int i = 0; i < 8; ++i)
        ad.push_back(uint8_t(1'700'000'045ull >> (8 * i)));
    // The sealed part is 1024 bytes, of which 16 are the tag, leaving 1008 of plain text.
    std::vector<uint8_t> plain(1008);
    unsigned long long plainSize = 0;
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr,
                                                         t.data() + 61, 1024, ad.data(), ad.size(),
                                                         t.data() + 37, privateKey.Bytes().data()),
              0);
    std::span<const uint8_t> p(plain);
    EXPECT_EQ(ReadU64(p, 0), params.clientId);
    EXPECT_EQ(int32_t(ReadU32(p, 8)), -1);
    EXPECT_EQ(ReadU32(p, 12), 2u);
    // The private part repeats the 26 bytes of server entries and both keys from the public part.
    // The offsets follow from the sizes: 16 + 26 = 42, then 74 and 106 after the two 32-byte keys,
    // and 362 after 256 bytes of user data.
    EXPECT_THAT(p.subspan(16, 26), ElementsAreArray(t.subspan(1093, 26)));
    EXPECT_THAT(p.subspan(42, 32), ElementsAreArray(clientToServer));
    EXPECT_THAT(p.subspan(74, 32), ElementsAreArray(serverToClient));
    EXPECT_TRUE(std::all_of(p.begin() + 106, p.begin() + 362, [](uint8_t b) { return b == 0x42; }));
    EXPECT_TRUE(std::all_of(p.begin() + 362, p.end(), [](uint8_t b) { return b == 0; }));

    auto token = ConnectToken::Read(t);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->serverAddresses.Items()[1].ToString(), "[2001:db8::1]:40000");
    EXPECT_EQ(token->timeoutSeconds, -1);
}

TEST(WireFormatTest, ConnectionRequestCarriesTheTokenAsIs) {
    Key privateKey = Key::Random();
    ConnectTokenParams params;
    params.protocolId = kProtocol;
    params.createTimestamp = 5000;
    params.serverAddresses.Add(*Address::Parse("127.0.0.1:1"));
    auto bytes = GenerateConnectToken(params, privateKey);
    ASSERT_TRUE(bytes);
    auto token = ConnectToken::Read(*bytes);
    ASSERT_TRUE(token);
    std::array<uint8_t, 2000> out;
    // The size adds up as 1 type byte, 13 version bytes, 8 for the protocol id, 8 for the expiry,
    // 24 for the nonce and 1024 for the sealed part, which gives 1078.
    ASSERT_EQ(WriteConnectionRequest(out, *token), 1078u);
    std::span<const uint8_t> r(out);
    EXPECT_EQ(r[0], 0);
    EXPECT_THAT(r.subspan(1, 13), ElementsAreArray(kVersionInfo));
    EXPECT_EQ(ReadU64(r, 14), kProtocol);
    // No expiry span was set in the parameters, so 5030 also pins the default of 30 seconds after
    // creation.
    EXPECT_EQ(ReadU64(r, 22), 5030u);
    EXPECT_THAT(r.subspan(30, 24), ElementsAreArray(bytes->begin() + 37, bytes->begin() + 61));
    EXPECT_THAT(r.subspan(54, 1024), ElementsAreArray(bytes->begin() + 61, bytes->begin() + 1085));

    std::vector<uint8_t> request(out.begin(), out.begin() + 1078);
    ConnectionRequestView view;
    EXPECT_EQ(ReadConnectionRequest(request, kProtocol, view), DropReason::None);
    EXPECT_EQ(view.expireTimestamp, 5030u);
    EXPECT_EQ(ReadConnectionRequest(request, kProtocol + 1, view), DropReason::WrongProtocol);
    // The damage accumulates from here. Byte 5 lies in the version text and stays wrong when the
    // last byte is removed below, so the final TooShort shows that length is checked before
    // version.
    request[5] ^= 1;
    EXPECT_EQ(ReadConnectionRequest(request, kProtocol, view), DropReason::BadVersion);
    request.pop_back();
    EXPECT_EQ(ReadConnectionRequest(request, kProtocol, view), DropReason::TooShort);
}

TEST(WireFormatTest, ChallengeTokenIsSealedUnderTheChallengeSequence) {
    ASSERT_TRUE(crypto::Init());
    Key key = Key::Random();
    ChallengeToken token{0xABCDEFull, {}};
    token.userData[255] = 9;
    std::array<uint8_t, kChallengeTokenBytes> sealed;
    ASSERT_TRUE(token.Seal(sealed, 77, key));
    std::array<uint8_t, 284> plain;
    unsigned long long plainSize = 0;
    auto nonce = crypto::PacketNonce(77);
    // The challenge token is sealed without associated data, so only the key and the sequence 77
    // in the nonce decide whether it opens.
    ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr,
                                                        sealed.data(), sealed.size(), nullptr, 0,
                                                        nonce.data(), key.Bytes().data()),
              0);
    EXPECT_EQ(ReadU64(plain, 0), 0xABCDEFull);
    EXPECT_EQ(plain[8 + 255], 9);

    // The failing attempt with sequence 78 gets its own copy, so the next attempt starts from the
    // untouched sealed bytes.
    auto copy = sealed;
    EXPECT_FALSE(ChallengeToken::Open(copy, 78, key));
    auto opened = ChallengeToken::Open(sealed, 77, key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->clientId, 0xABCDEFull);
}

// Malformed packets are rejected at the first failing check, in order.
TEST(WireFormatTest, PacketReaderRejectsInOrder) {
    ASSERT_TRUE(crypto::Init());
    Key key = Key::Random();
    Key other = Key::Random();
    auto make = [&](PacketType type, uint64_t sequence, std::vector<uint8_t> data) {
        std::vector<uint8_t> out(kMaxPacketBytes + 64);
        out.resize(WritePacket(out, type, sequence, data, kProtocol, key));
        return out;
    };
    // The set of packet types a server accepts. A challenge is left out, so the case that sends
    // one must be dropped as NotExpected even though the packet is well formed.
    const uint8_t serverReads = PacketMask(PacketType::KeepAlive) |
                                PacketMask(PacketType::Payload) |
                                PacketMask(PacketType::ConnectionResponse);
    auto keepAlive = make(PacketType::KeepAlive, 300, std::vector<uint8_t>(8));
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        const Key* key;
        DropReason expected;
    };
    // Takes the packet by value and returns the changed copy, so the shared keepAlive stays intact
    // for later cases.
    auto with = [&](std::vector<uint8_t> p, auto change) {
        change(p);
        return p;
    };
    // Each packet is built to fail at one particular check. The smallest possible packet is 18
    // bytes, from a prefix, one sequence byte and a 16-byte tag, so 17 is too short. Prefix 0x84
    // claims eight sequence bytes, which needs 25, so 24 bytes fail on the sequence instead.
    const Case cases[] = {
        {"17 bytes", std::vector<uint8_t>(keepAlive.begin(), keepAlive.begin() + 17), &key,
         DropReason::TooShort},
        {"over the largest packet", std::vector<uint8_t>(kMaxPacketBytes + 1, 0x15), &key,
         DropReason::BadSize},
        {"type 7", with(keepAlive, [](auto& p) { p[0] = 0x27; }), &key, DropReason::BadType},
        {"type 15", with(keepAlive, [](auto& p) { p[0] = 0x2f; }), &key, DropReason::BadType},
        {"challenge to the server",
         make(PacketType::ConnectionChallenge, 1, std::vector<uint8_t>(308)), &key,
         DropReason::NotExpected},
        {"no sequence bytes", with(keepAlive, [](auto& p) { p[0] = 0x04; }), &key,
         DropReason::BadSequenceBytes},
        {"nine sequence bytes", with(keepAlive, [](auto& p) { p[0] = 0x94; }), &key,
         DropReason::BadSequenceBytes},
        {"too short for its sequence", with(std::vector<uint8_t>(24), [](auto& p) { p[0] = 0x84; }),
         &key, DropReason::BadSequenceBytes},
        {"no key for the sender", keepAlive, nullptr, DropReason::UnknownSender},
        {"another key", keepAlive, &other, DropReason::Undecryptable},
        {"keep-alive of 7 bytes", make(PacketType::KeepAlive, 301, std::vector<uint8_t>(7)), &key,
         DropReason::BadSize},
        {"response of 300 bytes",
         make(PacketType::ConnectionResponse, 302, std::vector<uint8_t>(300)), &key,
         DropReason::BadSize},
        {"empty payload", make(PacketType::Payload, 303, {}), &key, DropReason::BadSize},
        {"valid keep-alive", keepAlive, &key, DropReason::None},
        {"the same again", keepAlive, &key, DropReason::Replayed},
    };
    // One replay state serves all cases, so their order matters. Sequence 300 first fails under
    // another key and is later accepted, which shows that a packet that does not decrypt leaves
    // the window alone. Once accepted, the same packet is Replayed.
    ReplayProtection replay;
    for (const Case& c : cases) {
        std::vector<uint8_t> packet = c.packet;
        PacketView view;
        EXPECT_EQ(ReadPacket(packet, {kProtocol, serverReads, c.key, &replay}, view), c.expected)
            << c.name;
    }
}

TEST(ReplayProtectionTest, Window) {
    struct Step {
        uint64_t sequence;
        bool rejected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const uint64_t top = UINT64_MAX;
    // The window spans 256 numbers. After 300, number 44 is rejected because 44 + 256 = 300, while
    // 45 is still inside. Numbers 1 and 257 share a slot, so the older one must not look new. Near
    // the top, adding 256 to UINT64_MAX would wrap to 255 and make a new number look old.
    const Case cases[] = {
        {"fresh window takes 0", {{0, false}, {0, true}}},
        {"out of order inside the window", {{10, false}, {5, false}, {5, true}, {9, false}}},
        {"edge of the window", {{300, false}, {44, true}, {45, false}}},
        {"slot reused by a newer number", {{1, false}, {257, false}, {1, true}}},
        {"near the top without wrapping", {{top - 1, false}, {top, false}, {top, true}, {5, true}}},
        {"large jump", {{0, false}, {top - 300, false}, {100, true}, {top - 400, false}}},
    };
    for (const Case& c : cases) {
        ReplayProtection replay;
        for (const Step& step : c.steps) {
            EXPECT_EQ(replay.AlreadyReceived(step.sequence), step.rejected)
                << c.name << " at " << step.sequence;
            // Asking and recording are separate calls, so a number is recorded here only if it was
            // not rejected.
            if (!replay.AlreadyReceived(step.sequence))
                replay.Advance(step.sequence);
        }
    }
}

}  // namespace
}  // namespace vexor::netcode

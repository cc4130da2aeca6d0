/*
 * Checks connect tokens, numeric addresses and key files, both by reading back what was written
 * and by offering input that must be refused. A token is generated, its public part read, its
 * sealed part opened with the private key, and the opened bytes read in turn. The key file tests
 * share a fixture that gives each test its own file in the temporary directory and removes it
 * afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "netcode/ConnectToken.h"
#include "netcode/KeyFile.h"

namespace vexor::netcode {
namespace {

TEST(ConnectTokenTest, ServerReadsWhatTheMatchmakerWrote) {
    Key privateKey = Key::Random();
    ConnectTokenParams params;
    params.protocolId = 99;
    params.createTimestamp = 1000;
    params.expireSeconds = 60;
    params.timeoutSeconds = 10;
    params.clientId = 123456789;
    params.serverAddresses.Add(*Address::Parse("192.168.1.2:40000"));
    params.userData = {1, 2, 3};
    auto bytes = GenerateConnectToken(params, privateKey);
    ASSERT_TRUE(bytes);
    auto token = ConnectToken::Read(*bytes);
    ASSERT_TRUE(token);
    // Creation time 1000 plus a lifetime of 60 seconds.
    EXPECT_EQ(token->expireTimestamp, 1060u);
    EXPECT_FALSE(token->clientToServerKey == token->serverToClientKey);

    // Open decrypts in place, so it works on a copy and the token keeps its sealed bytes for the
    // checks further down.
    auto sealed = token->sealedPrivate;
    ASSERT_TRUE(PrivateConnectToken::Open(sealed, 99, 1060, token->nonce, privateKey));
    auto secret = PrivateConnectToken::Read(std::span(sealed).first(1008));
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->clientId, 123456789u);
    EXPECT_EQ(secret->timeoutSeconds, 10);
    EXPECT_EQ(secret->userData[2], 3);
    // The keys travel in both parts: the client takes them from the public one, the server from
    // the sealed one.
    EXPECT_TRUE(secret->clientToServerKey == token->clientToServerKey);
    EXPECT_TRUE(secret->serverAddresses.Contains(*Address::Parse("192.168.1.2:40000")));

    // Expire timestamp and protocol id are bound to the private part.
    for (auto [protocol, expire] : {std::pair<uint64_t, uint64_t>{99, 1061}, {98, 1060}}) {
        // A fresh copy for each try, so that a failed Open cannot affect the next.
        auto copy = token->sealedPrivate;
        EXPECT_FALSE(PrivateConnectToken::Open(copy, protocol, expire, token->nonce, privateKey));
    }
    // Two tokens never share keys or nonce.
    auto again = ConnectToken::Read(*GenerateConnectToken(params, privateKey));
    // The parameters are the same as before, so the difference comes from fresh random values for
    // each token.
    EXPECT_NE(again->nonce, token->nonce);
    EXPECT_FALSE(again->clientToServerKey == token->clientToServerKey);
}

TEST(ConnectTokenTest, TokenWithoutServersIsNotMade) {
    // Default parameters hold no server address.
    EXPECT_FALSE(GenerateConnectToken(ConnectTokenParams{}, Key::Random()));
}

TEST(ConnectTokenTest, UnreadablePrivateAddressListsAreRejected) {
    std::array<uint8_t, 1008> plain{};
    // The address count starts at byte 12, low byte first, and the entries follow from byte 16.
    plain[12] = 1;  // one address
    plain[16] = 7;  // of an unknown type
    EXPECT_FALSE(PrivateConnectToken::Read(plain));
    // One more than the 32 addresses a token may hold.
    plain[12] = 33;
    EXPECT_FALSE(PrivateConnectToken::Read(plain));
    plain[12] = 32;  // 32 IPv6 addresses fit
    // An IPv6 entry takes 19 bytes: 1 for the type, 16 for the address and 2 for the port.
    for (int i = 0; i < 32; ++i)
        plain[16 + 19 * i] = 2;
    EXPECT_TRUE(PrivateConnectToken::Read(plain));
    // The 32 entries end at 16 + 32 * 19 = 624, past the 600 bytes given.
    EXPECT_FALSE(PrivateConnectToken::Read(std::span(plain).first(600)));  // list runs off the end
}

TEST(AddressTest, ParsesNumericForms) {
    struct Case {
        const char* text;
        const char* shown;  // nullptr: rejected
    };
    // The refused forms cover a missing port, ports outside 0 to 65535, IPv6 without brackets, an
    // octet above 255 and a missing host.
    const Case cases[] = {
        {"127.0.0.1:40000", "127.0.0.1:40000"},
        {"[::1]:5", "[::1]:5"},
        {"[2001:db8::ff00:42:8329]:65535", "[2001:db8::ff00:42:8329]:65535"},
        {"0.0.0.0:0", "0.0.0.0:0"},
        {"127.0.0.1", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"127.0.0.1:-1", nullptr},
        {"::1:5", nullptr},
        {"[::1]", nullptr},
        {"300.1.1.1:5", nullptr},
        {":5", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto address = Address::Parse(c.text);
        if (!c.shown) {
            EXPECT_FALSE(address) << c.text;
            continue;
        }
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->ToString(), c.shown);
        EXPECT_EQ(Address::Parse(address->ToString()), address);
    }
    EXPECT_EQ(Address::Resolve("localhost:7")->Port(), 7);
    EXPECT_FALSE(*Address::Parse("127.0.0.1:1") == *Address::Parse("127.0.0.1:2"));
}

class KeyFileTest : public ::testing::Test {
  protected:
    // The temporary stream closes at the end of the statement, so the content is on file before a
    // test loads it. Earlier content is replaced.
    void Write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
    // Removing a file that is already gone is not an error, so a test may delete it itself.
    void TearDown() override { std::filesystem::remove(path); }

    // Each test runs in a process of its own, side by side with the others.
    std::string path = ::testing::TempDir() + "netcode-key-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".key";
};

TEST_F(KeyFileTest, ReadsRawAndHexForms) {
    std::string raw(32, '\0');
    // The values run from 0 to 217, so the raw form must cope with a zero byte and with bytes
    // above 127.
    for (int i = 0; i < 32; ++i)
        raw[size_t(i)] = char(i * 7);
    Write(raw);
    auto fromRaw = LoadKeyFile(path);
    ASSERT_TRUE(fromRaw) << fromRaw.error();
    EXPECT_EQ(fromRaw->Bytes()[31], uint8_t(31 * 7));

    std::string hex;
    for (int i = 0; i < 32; ++i) {
        // Two hex digits and the terminating zero.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", i * 7 & 0xff);
        hex += pair;
    }
    // Space around the 64 digits must be ignored.
    Write(" " + hex + "\n");
    auto fromHex = LoadKeyFile(path);
    ASSERT_TRUE(fromHex) << fromHex.error();
    EXPECT_TRUE(fromHex.value() == fromRaw.value());
}

TEST_F(KeyFileTest, RejectsOtherContentWithoutShowingIt) {
    const std::string secretish =
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeZZ";
    // In turn: 64 characters of which the last two are not hex, one byte less and one more than a
    // raw key, and valid hex that is two digits short.
    for (const std::string& content :
         {secretish, std::string(31, 'x'), std::string(33, 'x'), std::string(secretish, 0, 62)}) {
        Write(content);
        auto result = LoadKeyFile(path);
        EXPECT_FALSE(result);
        EXPECT_THAT(result.error(), ::testing::HasSubstr(path));
        EXPECT_THAT(result.error(), ::testing::Not(::testing::HasSubstr("00112233")));
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(LoadKeyFile(path));
}

TEST_F(KeyFileTest, SavedKeyIsPrivateAndReadsBack) {
    // The file already exists and is readable by everyone, so saving must tighten its mode as well
    // as replace its content.
    Write("old");
    ::chmod(path.c_str(), 0644);
    Key key = Key::Random();
    ASSERT_TRUE(SaveKeyFile(path, key));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto loaded = LoadKeyFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded.value() == key);
}

}  // namespace
}  // namespace vexor::netcode

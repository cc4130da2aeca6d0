/*
 * Checks the functions that turn received bytes into a FlatBuffers table, and the helper that
 * reads an optional string. The fixture redirects the log into a vector, so the same buffers can
 * be given to the silent and the logging reader and both the results and the log lines compared.
 * The string test needs no log and builds its messages directly.
 */
#include "protocol/ReadVerified.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "schema/game_generated.h"

namespace vexor::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a small valid message. The bytes are copied out because the builder frees its buffer when
// it goes out of scope.
Bytes Voting(std::uint8_t seconds) {
    flatbuffers::FlatBufferBuilder b(64);
    b.Finish(UDPPackets::CreateStartVoting(b, seconds));
    return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

class ReadVerifiedTest : public ::testing::Test {
  protected:
    // The callback captures this fixture, so TearDown must remove it before the fixture is
    // destroyed.
    void SetUp() override {
        Log::SetSink([this](LogLevel, std::string_view, std::string_view line) {
            lines.emplace_back(line);
        });
    }
    void TearDown() override { Log::SetSink(nullptr); }

    std::vector<std::string> lines;
};

// Both readers refuse the same buffers; only one says so, once, naming the
// table and why.
TEST_F(ReadVerifiedTest, SilentAndLoggingReadersRefuseAlike) {
    const Bytes valid = Voting(30);
    // Holds the same valid bytes one position later. The view that skips the first byte therefore
    // starts at an odd address, and alignment is the only thing wrong with it.
    Bytes shifted(valid.size() + 1);
    std::copy(valid.begin(), valid.end(), shifted.begin() + 1);
    struct Case {
        std::string name;
        std::span<const std::uint8_t> bytes;
        bool readable;
        std::string why;
    };
    const Bytes empty;
    const Bytes garbage(16, 0xFF);
    // Six bytes hold the 4-byte root offset and two more, so the table it leads to is cut off.
    const Bytes cut(valid.begin(), valid.begin() + 6);
    const std::vector<Case> cases{
        {"valid", valid, true, ""},
        {"misaligned", std::span(shifted).subspan(1), false, "misaligned"},
        {"empty", empty, false, "0 bytes do not verify"},
        {"garbage", garbage, false, "16 bytes do not verify"},
        {"cut short", cut, false, "6 bytes do not verify"},
    };
    for (const Case& c : cases) {
        lines.clear();
        const auto* silent = ReadVerifiedSilent<UDPPackets::StartVoting>(c.bytes);
        EXPECT_TRUE(lines.empty()) << c.name;
        const auto* logged = ReadVerified<UDPPackets::StartVoting>(c.bytes, "StartVoting");
        // Compares addresses: both readers return null, or both point at the same table inside the
        // buffer.
        EXPECT_EQ(silent, logged) << c.name;
        EXPECT_EQ(silent != nullptr, c.readable) << c.name;
        if (c.readable) {
            EXPECT_EQ(silent->VotingTime(), 30) << c.name;
            EXPECT_TRUE(lines.empty()) << c.name;
            continue;
        }
        // The count must be right before lines[0] is used below.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(lines[0].find("StartVoting"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    }
}

TEST(StringOrEmpty, AnAbsentStringReadsEmpty) {
    flatbuffers::FlatBufferBuilder b(64);
    // A null string leaves the field out of the table, so its accessor returns null and not an
    // empty string.
    b.Finish(UDPPackets::CreateChatMessageDirect(b, 1, nullptr, 0));
    const auto* absent = flatbuffers::GetRoot<UDPPackets::ChatMessage>(b.GetBufferPointer());
    EXPECT_EQ(absent->Message(), nullptr);
    EXPECT_EQ(StringOrEmpty(absent->Message()), "");

    flatbuffers::FlatBufferBuilder c(64);
    c.Finish(UDPPackets::CreateChatMessageDirect(c, 1, "hi", 0));
    const auto* present = flatbuffers::GetRoot<UDPPackets::ChatMessage>(c.GetBufferPointer());
    EXPECT_EQ(StringOrEmpty(present->Message()), "hi");
}

}  // namespace
}  // namespace vexor::protocol

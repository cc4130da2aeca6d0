#include "protocol/IncomingMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "common/Log.h"

namespace vexor::protocol {
namespace {

using Builder = flatbuffers::FlatBufferBuilder;
using Bytes = std::vector<std::uint8_t>;

Bytes Finished(const Builder& b) {
    return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// A join answer with every kind of nested data: settings, a player list, strings.
Bytes JoinAnswer() {
    Builder b(512);
    std::vector<flatbuffers::Offset<UDPPackets::Player>> players{
        UDPPackets::CreatePlayerDirect(b, 1, 3, false, "Ann", 0, 2, 1),
        UDPPackets::CreatePlayerDirect(b, 2, 5, false, "Bo", 0, 0, 0)};
    const auto state = UDPPackets::CreateOnlineGameStateDirect(b, &players);
    UDPPackets::OnlineGameSettingsBuilder settings(b);
    settings.add_MinPlayers(4);
    const auto settingsTable = settings.Finish();
    b.Finish(UDPPackets::CreateJoinMatchAckDirect(b, true, nullptr, 2, "ROOM42", settingsTable,
                                                  state, true, false));
    return Finished(b);
}

class CapturedLog : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetSink([this](LogLevel, std::string_view tag, std::string_view line) {
            lines.push_back(std::string(tag) + ": " + std::string(line));
        });
    }
    void TearDown() override { Log::SetSink(nullptr); }

    std::vector<std::string> lines;
};

using IncomingReader = CapturedLog;

TEST_F(IncomingReader, JoinAnswerReadsNestedDataAndSettingDefaults) {
    const Bytes bytes = JoinAnswer();
    const auto ack = ReadIncoming<GameUDPEndpoints::JoinMatch>(bytes);

    ASSERT_TRUE(ack);
    EXPECT_TRUE(ack->Success());
    EXPECT_EQ(ack->PlayerIndex(), 2);
    EXPECT_EQ(ack->RoomID()->str(), "ROOM42");
    EXPECT_EQ(ack->GameSettings()->MinPlayers(), 4);
    EXPECT_EQ(ack->GameSettings()->CrewVisionRadius(), 6);
    EXPECT_EQ(ack->GameSettings()->VexorVisionRadius(), 10);
    ASSERT_EQ(ack->CurrentGameState()->Players()->size(), 2u);
    EXPECT_EQ(ack->CurrentGameState()->Players()->Get(0)->Hat(), 2);
    EXPECT_EQ(ack->CurrentGameState()->Players()->Get(1)->Name()->str(), "Bo");
    EXPECT_TRUE(lines.empty());
}

TEST_F(IncomingReader, EveryTruncationIsRefusedWithOneLineNamingTheTable) {
    const Bytes bytes = JoinAnswer();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        lines.clear();
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(ReadIncoming<GameUDPEndpoints::JoinMatch>(cut)) << length;
        ASSERT_EQ(lines.size(), 1u) << length;
        EXPECT_NE(lines[0].find("JoinMatchAck"), std::string::npos) << lines[0];
    }
}

TEST_F(IncomingReader, GarbageIsRefused) {
    const std::vector<Bytes> garbage{
        Bytes(64, 0xFF),                      // root offset far past the end
        Bytes{4, 0, 0, 0, 0x10, 0, 0, 0},     // vtable offset points outside
        Bytes{8, 0, 0, 0, 4, 0, 4, 0, 4, 0},  // table overlapping its own vtable, cut short
        Bytes{1, 2, 3},                       // shorter than a root offset
    };
    for (const Bytes& bytes : garbage) {
        EXPECT_FALSE(ReadIncoming<GameUDPEndpoints::WorldState>(bytes));
        EXPECT_FALSE(ReadIncoming<GameUDPEndpoints::JoinMatch>(bytes));
    }
}

TEST_F(IncomingReader, AStringRunningPastTheEndIsRefused) {
    Builder b(128);
    b.Finish(UDPPackets::CreateChatMessageDirect(b, 2, "hello", 0));
    Bytes bytes = Finished(b);
    // The string is the last thing in the buffer: its length field precedes "hello\0".
    const auto lengthAt = bytes.size() - 4 - 8;
    ASSERT_EQ(bytes[lengthAt], 5);
    bytes[lengthAt] = 200;
    EXPECT_FALSE(ReadIncoming<GameUDPEndpoints::ChatMessage>(bytes));
}

// A payload read where it lies inside a datagram or an envelope is 4-byte
// aligned but not 8: its doubles must still read back. A buffer that is not
// even 4-byte aligned cannot be read in place and is refused, not misread.
TEST_F(IncomingReader, PayloadsReadInPlaceWhenFourByteAligned) {
    Builder inner(256);
    std::vector<flatbuffers::Offset<UDPPackets::PlayerState>> states{
        UDPPackets::CreatePlayerState(inner, 3, 1.5, -2.25, 77)};
    inner.Finish(UDPPackets::CreateWorldStateDirect(inner, &states));
    const Bytes payload = Finished(inner);

    for (std::size_t shift = 0; shift < 8; ++shift) {
        lines.clear();
        Bytes storage(payload.size() + shift);
        std::copy(payload.begin(), payload.end(), storage.begin() + static_cast<long>(shift));
        const std::span<const std::uint8_t> placed(storage.data() + shift, payload.size());

        const auto* world = ReadIncoming<GameUDPEndpoints::WorldState>(placed);
        if (shift % 4 != 0) {
            EXPECT_EQ(world, nullptr) << shift;
            EXPECT_EQ(lines.size(), 1u) << shift;
            continue;
        }
        ASSERT_TRUE(world) << shift;
        const auto* state = world->PlayerStates()->Get(0);
        EXPECT_EQ(state->PlayerIndex(), 3);
        EXPECT_DOUBLE_EQ(state->X(), 1.5);
        EXPECT_DOUBLE_EQ(state->Y(), -2.25);
        EXPECT_EQ(state->PredictionID(), 77u);
    }
}

TEST_F(IncomingReader, SlotOneFieldsReadFromSlotOne) {
    Builder b(64);
    UDPPackets::SabotageTaskStartAckBuilder start(b);
    start.add_reserved0(1);
    b.Finish(start.Finish());
    const Bytes startBytes = Finished(b);
    // Only the server's slot 0 is set: Success must not pick it up.
    const auto ack = ReadIncoming<GameUDPEndpoints::SabotageTaskStartAck>(startBytes);
    ASSERT_TRUE(ack);
    EXPECT_FALSE(ack->Success());

    Builder h(64);
    h.Finish(UDPPackets::CreateSwitchHost(h, 9, 4));
    const Bytes hostBytes = Finished(h);
    const auto host = ReadIncoming<GameUDPEndpoints::SwitchHost>(hostBytes);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->NewHost(), 4);
}

TEST_F(IncomingReader, VerifyIncomingByKind) {
    Builder b(64);
    b.Finish(UDPPackets::CreateStartVoting(b, 30));
    const Bytes voting = Finished(b);
    const Bytes garbage(16, 0xFF);

    struct Case {
        int kind;
        Bytes payload;
        bool accepted;
    };
    const std::vector<Case> cases{
        {14, voting, true},    // StartVoting with its table
        {14, garbage, false},  // StartVoting with garbage
        {14, {}, false},       // a table kind without payload
        {41, {}, true},        // ToggleRoomType carries no table
        {44, garbage, true},   // StartingSoon: payload not read
        {0, voting, false},    // Handshake: not used by the client
        {9, voting, false},    // KillPlayer: only ever sent
        {46, voting, false},   // past the last kind
        {255, voting, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VerifyIncoming(static_cast<std::uint8_t>(c.kind), c.payload), c.accepted)
            << "kind " << c.kind;
    }
}

TEST_F(IncomingReader, VisitIncomingHandsOverTheTableOfTheKind) {
    Builder b(64);
    b.Finish(UDPPackets::CreateRegisterVoteAck(b, 4, 17));
    const Bytes bytes = Finished(b);

    int visits = 0;
    const bool accepted = VisitIncoming(13, bytes, [&](const auto& table) {
        ++visits;
        if constexpr (std::is_same_v<std::decay_t<decltype(table)>, UDPPackets::RegisterVoteAck>) {
            EXPECT_EQ(table.PlayerNumber(), 4);
            EXPECT_EQ(table.VotingTime(), 17);
        } else {
            ADD_FAILURE() << "kind 13 must read RegisterVoteAck";
        }
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(visits, 1);

    EXPECT_TRUE(VisitIncoming(44, {}, [&](const auto&) { ++visits; }));
    EXPECT_EQ(visits, 1);  // StartingSoon has no table to visit
}

}  // namespace
}  // namespace vexor::protocol

/*
 * Checks the wire format in both directions by pairing the server's codec with the client's own
 * protocol code. Requests are built by PacketHelper, caught by a sink and decoded into the
 * server's message variant. Server messages are encoded and read back, either through the
 * generated table accessors or, in ExpectClientReads, through the client's dispatch on the
 * endpoint byte. A disagreement about endpoint, table or a checked field therefore fails here. The
 * sink is set through a static call, so the test that installs it also clears it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "protocol/IncomingMessage.h"
#include "protocol/PacketHelper.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"
#include "server/game/MessageCodec.h"

namespace vexor::server::game {
namespace {

// Keeps what the client's own builders send.
struct Capture : protocol::GameMessageSink {
    // Copies the payload, because a span does not own its bytes and they may be gone once the
    // builder returns. Each send replaces the one before, so it has to be decoded before the next.
    void Send(protocol::GameUDPEndpoints e, std::span<const uint8_t> payload, bool) override {
        endpoint = e;
        bytes.assign(payload.begin(), payload.end());
    }
    protocol::GameUDPEndpoints endpoint{};
    std::vector<uint8_t> bytes;
};

TEST(MessageCodec, ReadsEveryRequestTheClientBuilds) {
    Capture capture;
    protocol::PacketHelper::SetSink(&capture);
    using P = protocol::PacketHelper;
    // Pairs one client call with a check of what the server decoded. std::get throws when the
    // variant holds another alternative, so the checks cover the kind of message as well as its
    // value.
    struct Case {
        std::function<void()> send;
        std::function<void(const ClientMessage&)> check;
    };
    // A vote of 255 is the skip: the same byte read as a signed number is -1. The number given to
    // SendEmergencyMeeting, and the first argument of SendChatMessage and SendVote, are not
    // checked on the server side.
    const Case cases[] = {
        {[] { P::SendEnterVent(7); },
         [](auto& m) { EXPECT_EQ(std::get<in::EnterVent>(m).VentIndex, 7); }},
        {[] { P::SendNavigateToVent(3); },
         [](auto& m) { EXPECT_EQ(std::get<in::NavigateToVent>(m).VentIndex, 3); }},
        {[] { P::SendExitVent(16); },
         [](auto& m) { EXPECT_EQ(std::get<in::ExitVent>(m).VentIndex, 16); }},
        {[] { P::SendKillPlayer(4); },
         [](auto& m) { EXPECT_EQ(std::get<in::KillPlayer>(m).PlayerNumber, 4); }},
        {[] { P::SendEmergencyMeeting(2); },
         [](auto& m) { EXPECT_TRUE(std::holds_alternative<in::EmergencyMeeting>(m)); }},
        {[] { P::SendReportDeadbody(9); },
         [](auto& m) { EXPECT_EQ(std::get<in::ReportBody>(m).PlayerNumber, 9); }},
        {[] { P::SendChatMessage(1, "hi there"); },
         [](auto& m) { EXPECT_EQ(std::get<in::ChatMessage>(m).Message, "hi there"); }},
        {[] { P::SendVote(1, 255); },
         [](auto& m) { EXPECT_EQ(std::get<in::RegisterVote>(m).Vote, -1); }},
        {[] { P::SendVote(1, 3); },
         [](auto& m) { EXPECT_EQ(std::get<in::RegisterVote>(m).Vote, 3); }},
        {[] { P::SendStartTask(2); },
         [](auto& m) { EXPECT_EQ(std::get<in::TaskStart>(m).TaskID, 2); }},
        {[] { P::SendEndTask(0); }, [](auto& m) { EXPECT_EQ(std::get<in::TaskEnd>(m).TaskID, 0); }},
        {[] { P::SendPlayerCustomize(11); },
         [](auto& m) { EXPECT_EQ(std::get<in::PlayerCustomize>(m).Color, 11); }},
        {[] { P::SendPlayerHatPetCustomize(5, 2); },
         [](auto& m) {
             // Hat comes first and pet second in this request. The two values differ, so swapped
             // fields would show.
             EXPECT_EQ(std::get<in::PlayerHatPetCustomize>(m).HatIndex, 5);
             EXPECT_EQ(std::get<in::PlayerHatPetCustomize>(m).PetIndex, 2);
         }},
        {[] { P::SendSabotage(4); },
         [](auto& m) { EXPECT_EQ(std::get<in::Sabotage>(m).SabotageId, 4); }},
        {[] { P::SendSabotageStartTask(3); },
         [](auto& m) { EXPECT_EQ(std::get<in::SabotageTaskStart>(m).TaskId, 3); }},
        {[] { P::SendSabotageEndTask(2, 4); },
         [](auto& m) {
             EXPECT_EQ(std::get<in::SabotageTaskEnd>(m).SabotageId, 2);
             EXPECT_EQ(std::get<in::SabotageTaskEnd>(m).TaskId, 4);
         }},
        {[] { P::SendKickPlayer(6); },
         [](auto& m) { EXPECT_EQ(std::get<in::KickUser>(m).PlayerNumber, 6); }},
        {[] { P::SendGameStart(); },
         [](auto& m) { EXPECT_TRUE(std::holds_alternative<in::GameStart>(m)); }},
        {[] { P::SendToggleRoomType(); },
         [](auto& m) { EXPECT_TRUE(std::holds_alternative<in::ToggleRoomType>(m)); }},
        {[] { P::SendCameraAccess(); },
         [](auto& m) { EXPECT_TRUE(std::holds_alternative<in::AccessCamera>(m)); }},
        {[] { P::SendCameraRelease(); },
         [](auto& m) { EXPECT_TRUE(std::holds_alternative<in::ReleaseCamera>(m)); }},
        {[] { P::SendSensorsAccess(); },
         [](auto& m) { EXPECT_TRUE(std::holds_alternative<in::AccessSensors>(m)); }},
        {[] { P::SendSensorsRelease(); },
         [](auto& m) { EXPECT_TRUE(std::holds_alternative<in::ReleaseSensors>(m)); }},
    };
    for (const auto& c : cases) {
        c.send();
        auto decoded = DecodeClientMessage(capture.endpoint, capture.bytes);
        // Stops the test on a failed decode, because the check below dereferences the result.
        ASSERT_TRUE(decoded) << protocol::EndpointName(capture.endpoint);
        c.check(*decoded);
    }
    // Joining has a decoder of its own that yields the room code, so it is tested apart from the
    // table.
    P::SendJoinMatch("K7PQ2M");
    EXPECT_EQ(DecodeJoinMatch(capture.bytes), "K7PQ2M");
    // The capture is about to go out of scope, so the sink must not keep pointing at it.
    protocol::PacketHelper::SetSink(nullptr);
}

TEST(MessageCodec, RefusesBytesThatAreNotTheirTable) {
    const std::vector<uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    EXPECT_FALSE(DecodeClientMessage(Endpoint::KillPlayer, garbage));
    // An empty payload fails for a kind that needs a table. The next line is the reverse: a kind
    // without a table must arrive without bytes, so extra ones are refused and not ignored.
    EXPECT_FALSE(DecodeClientMessage(Endpoint::InputState, {}));
    EXPECT_FALSE(DecodeClientMessage(Endpoint::AccessCamera, garbage)) << "table-less kind";
    EXPECT_FALSE(DecodeClientMessage(Endpoint::WorldState, garbage)) << "clients never send it";
    EXPECT_FALSE(DecodeJoinMatch(garbage));
}

TEST(MessageCodec, WritesTheSlotsTheClientReads) {
    flatbuffers::FlatBufferBuilder b;
    out::JoinMatchAck ack{true, {}, 3, "ROOM01", {}, {{3, 4, false, "ann", 2, 1}}, true, true};
    // Only this setting is changed. The vision radius of 6 read further down comes from the
    // defaults of the settings struct.
    ack.Settings.MinPlayers = 4;
    auto bytes = EncodeServerMessage(ack, b);
    // Verifies the buffer before any field is read. The shorter checks further down use GetRoot,
    // which reads without verifying.
    const auto* read = protocol::ReadVerified<UDPPackets::JoinMatchAck>(bytes, "JoinMatchAck");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Success());
    EXPECT_EQ(read->PlayerIndex(), 3);
    EXPECT_EQ(read->RoomID()->str(), "ROOM01");
    EXPECT_TRUE(read->Private());
    EXPECT_TRUE(read->IsHost());
    EXPECT_EQ(read->GameSettings()->MinPlayers(), 4);
    EXPECT_EQ(read->GameSettings()->CrewVisionRadius(), 6);
    const auto* player = read->CurrentGameState()->Players()->Get(0);
    EXPECT_EQ(player->Name()->str(), "ann");
    EXPECT_EQ(player->Hat(), 2);
    EXPECT_EQ(player->Pet(), 1);
    // An empty message is left out of the table, so the reader gets a null pointer and not an
    // empty string.
    EXPECT_EQ(read->Message(), nullptr) << "no failure text on success";

    // The builder is used again from here on, so pointers into the first message should not be
    // read past this point.
    bytes = EncodeServerMessage(out::SwitchHost{5}, b);
    EXPECT_EQ(flatbuffers::GetRoot<UDPPackets::SwitchHost>(bytes.data())->NewHost(), 5);
    bytes = EncodeServerMessage(out::SabotageTaskStartAck{true}, b);
    EXPECT_TRUE(flatbuffers::GetRoot<UDPPackets::SabotageTaskStartAck>(bytes.data())->Success());
    bytes = EncodeServerMessage(out::VotingResult{{0, 2, -1}, true}, b);
    const auto* votes = flatbuffers::GetRoot<UDPPackets::VotingResult>(bytes.data())->Votes();
    ASSERT_EQ(votes->size(), 3u);
    // Votes travel as signed bytes; an unsigned reading would turn the skip into 255.
    EXPECT_EQ(votes->Get(2), -1);
    EXPECT_TRUE(EncodeServerMessage(out::StartingSoon{}, b).empty());
    // An answer shares its request's endpoint although the two types have different names.
    EXPECT_EQ(EndpointOf(out::RegisterVoteAck{}), Endpoint::RegisterVote);
    EXPECT_EQ(EndpointOf(out::EmergencyMeetingInfo{}), Endpoint::EmergencyMeeting);
}

// Encodes `message` and reads it back as the client does: by the endpoint
// byte alone, into the table the kind carries. `check` sees that table.
template <Endpoint Kind, typename Check>
void ExpectClientReads(const out::Message<Kind>& message, Check check) {
    const std::string name(protocol::EndpointName(Kind));
    flatbuffers::FlatBufferBuilder b;
    const auto encoded = EncodeServerMessage(message, b);
    // Takes a copy, so the payload no longer depends on the builder's buffer.
    const std::vector<uint8_t> payload(encoded.begin(), encoded.end());
    const Endpoint endpoint = EndpointOf(message);
    EXPECT_EQ(endpoint, Kind) << name;
    // Counts the callbacks, since a check that never ran would otherwise pass unnoticed.
    int visits = 0;
    const bool accepted = protocol::VisitIncoming(
        static_cast<uint8_t>(endpoint), payload, [&]<typename Table>(const Table& table) {
            ++visits;
            // The lambda is instantiated for each table type the visitor can hand over. Choosing
            // at compile time keeps the check from being compiled against tables that lack the
            // fields it reads.
            if constexpr (std::is_same_v<Table, protocol::ToClientOf<Kind>>) {
                check(table);
            } else {
                ADD_FAILURE() << name << " read as another kind's table";
            }
        });
    EXPECT_TRUE(accepted) << name;
    // A bare kind has no table, so it is accepted without a callback and its payload must be
    // empty. Other kinds must call back exactly once.
    EXPECT_EQ(visits, protocol::IsBareIncoming(Kind) ? 0 : 1) << name;
    EXPECT_EQ(payload.empty(), protocol::IsBareIncoming(Kind)) << name;
}

// Every message the server may send, even with nothing set, is a table the
// client accepts on the message's endpoint.
TEST(MessageCodec, EveryServerMessageReadsBackOnItsEndpoint) {
    // Expands over the indices of the ServerMessage variant, so a new alternative is covered
    // without touching this test. The check is empty because the helper already tests the
    // endpoint, the acceptance and the table type.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (ExpectClientReads(std::variant_alternative_t<I, ServerMessage>{}, [](const auto&) {}),
         ...);
    }
    (std::make_index_sequence<std::variant_size_v<ServerMessage>>{});
}

TEST(MessageCodec, ValuesSurviveTheTripToTheClient) {
    // The second player state is all zeros and must still arrive as an entry of its own, hence the
    // size of 2.
    ExpectClientReads(out::WorldState{{{3, 1.5, -2.25, 77}, {0, 0, 0, 0}}}, [](const auto& t) {
        ASSERT_EQ(t.PlayerStates()->size(), 2u);
        EXPECT_EQ(t.PlayerStates()->Get(0)->PlayerIndex(), 3);
        EXPECT_DOUBLE_EQ(t.PlayerStates()->Get(0)->Y(), -2.25);
        EXPECT_EQ(t.PlayerStates()->Get(0)->PredictionID(), 77u);
    });
    ExpectClientReads(out::ExitVentAck{4, 9}, [](const auto& t) {
        EXPECT_EQ(t.Initiator(), 4);
        EXPECT_EQ(t.VentIndex(), 9);
    });
    // The time is larger than 32 bits can hold (at most 4294967295), so a truncated field would be
    // caught.
    ExpectClientReads(out::ChatMessage{2, "hello", 123456789012u}, [](const auto& t) {
        EXPECT_EQ(t.PlayerNumber(), 2);
        EXPECT_EQ(protocol::StringOrEmpty(t.Message()), "hello");
        EXPECT_EQ(t.Time(), 123456789012u);
    });
    ExpectClientReads(out::JoinMatchAck{false, "room-full", 0, "AB12CD", {}, {}},
                      [](const auto& t) {
                          EXPECT_FALSE(t.Success());
                          EXPECT_EQ(protocol::StringOrEmpty(t.Message()), "room-full");
                          EXPECT_EQ(t.GameSettings(), nullptr) << "a refusal carries no settings";
                      });
    ExpectClientReads(out::GameStart{{}, {1, 4}, 12, {0, 2}}, [](const auto& t) {
        ASSERT_NE(t.Vexors(), nullptr) << "an Agent gets an empty list, not none";
        EXPECT_EQ(t.Vexors()->size(), 0u);
        EXPECT_EQ(t.Tasks()->Get(1), 4);
        EXPECT_EQ(t.TotalTasks(), 12);
    });
    ExpectClientReads(out::KillPlayerAck{1, 5, 2.5f, -1.0f}, [](const auto& t) {
        EXPECT_EQ(t.PlayerNumber(), 5);
        EXPECT_FLOAT_EQ(t.X(), 2.5f);
    });
    ExpectClientReads(out::SabotageTaskEndAck{7}, [](const auto& t) { EXPECT_EQ(t.TaskId(), 7); });
    // Here the pet comes before the hat, the opposite of the client's request. Distinct values
    // guard that order.
    ExpectClientReads(out::PlayerHatPetCustomizeResponse{3, 2, 6}, [](const auto& t) {
        EXPECT_EQ(t.PetIndex(), 2);
        EXPECT_EQ(t.HatIndex(), 6);
    });
    ExpectClientReads(out::KickUser{8}, [](const auto& t) { EXPECT_EQ(t.PlayerNumber(), 8); });
    // This kind is bare, so the check passed in never runs; the helper's expectation of zero
    // visits does the testing.
    ExpectClientReads(out::StartingSoon{}, [](const auto&) {});
}

}  // namespace
}  // namespace vexor::server::game

// Pins the wire layout of every schema against the documented slots: each
// case writes one field and reads the vtable back from the raw bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "VtableProbe.h"
#include "schema/config_generated.h"
#include "schema/game_generated.h"
#include "schema/router_generated.h"

namespace {

using vexor::testing::ProbeRoot;
using vexor::testing::ReadLittle;
using Builder = flatbuffers::FlatBufferBuilder;

// Proves for a list of schema fields that each sits in its expected vtable slot and, for scalars,
// holds the expected raw bytes. A case carries a function that writes a table with just one field;
// the test finishes that buffer, probes it without the generated accessors and compares what it
// finds. Scalar and Offset make the writers, Raw makes the value checks, and three lists feed one
// parameterised test. The static assertions at the end pin the accessor types, which the slots
// alone cannot show.
struct SlotCase {
    std::string field;
    // Returns the raw offset of the finished table, without its type, so that tables of different
    // schemas fit into one list.
    std::function<flatbuffers::uoffset_t(Builder&)> write;  // writes only `field`
    // Counted in bytes from the start of the vtable. The first two 16-bit entries hold the sizes
    // of the vtable and the table, so the field with id n is at 4 + 2n: id 0 at 4, id 3 at 10.
    int vtableOffset;
    // Scalars: the raw little-endian value expected at the field. Offsets
    // (strings, vectors, tables) are only checked for presence.
    std::function<bool(const std::uint8_t*)> rawValueMatches;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SlotCase. Without it, a failing case would be printed as a dump of its bytes.
void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.field;
}

template <typename T>
std::function<bool(const std::uint8_t*)> Raw(T expected) {
    // T sets how many bytes are read, so rows name it explicitly where the literal has another
    // type: Raw<std::uint8_t>(45) reads one byte, while a plain 45 would read four. A bool is
    // stored as one byte and is checked as the std::uint8_t 1.
    return [expected](const std::uint8_t* at) { return ReadLittle<T>(at) == expected; };
}

// Makes a writer for one scalar field. Value is deduced both from the setter and from the sample,
// and the two must agree exactly, so a row such as std::uint8_t{45} stops compiling if the
// generated setter changes its type.
template <typename TableBuilder, typename Value>
std::function<flatbuffers::uoffset_t(Builder&)> Scalar(void (TableBuilder::*add)(Value),
                                                       Value value) {
    return [add, value](Builder& b) {
        // FlatBuffers leaves out a scalar that equals its schema default. A sample must therefore
        // differ from the default, or the slot stays empty and the case fails.
        TableBuilder t(b);
        (t.*add)(value);
        return t.Finish().o;
    };
}

// Makes a writer for a field that refers to another object: a string, a vector or a table. `child`
// creates that object in the same builder, since offsets mean nothing in another one.
template <typename TableBuilder, typename Child>
std::function<flatbuffers::uoffset_t(Builder&)> Offset(
    void (TableBuilder::*add)(flatbuffers::Offset<Child>),
    std::function<flatbuffers::Offset<Child>(Builder&)> child) {
    return [add, child](Builder& b) {
        // The child has to be complete before the table is started. FlatBuffers builds one object
        // at a time and asserts when a string, vector or table is begun inside an open table.
        auto made = child(b);
        TableBuilder t(b);
        (t.*add)(made);
        return t.Finish().o;
    };
}

// The content does not matter, as rows with offsets check only that the field is present. The
// functions below supply the other kinds of child.
std::function<flatbuffers::Offset<flatbuffers::String>(Builder&)> Text() {
    return [](Builder& b) { return b.CreateString("x"); };
}
std::function<flatbuffers::Offset<flatbuffers::Vector<std::uint8_t>>(Builder&)> Bytes() {
    return [](Builder& b) { return b.CreateVector(std::vector<std::uint8_t>{1, 2}); };
}
std::function<flatbuffers::Offset<flatbuffers::Vector<std::int8_t>>(Builder&)> SignedBytes() {
    // The element type has to match the schema's signed bytes, or the row will not fit the
    // setter's offset type.
    return [](Builder& b) { return b.CreateVector(std::vector<std::int8_t>{1, -1}); };
}
template <typename T>
std::function<flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<T>>>(Builder&)>
EmptyTables() {
    // An empty vector is still an object with a length of 0 and gets a real offset. The field is
    // therefore written, whereas a null offset would be skipped.
    return [](Builder& b) { return b.CreateVector(std::vector<flatbuffers::Offset<T>>{}); };
}
template <typename T>
std::function<flatbuffers::Offset<T>(Builder&)> EmptyTable() {
    // Opens and closes a table without adding a field, which works for any T without naming its
    // builder. The inner StartTable runs first and its result tells EndTable where the table
    // began. The untyped result is then wrapped as an Offset<T>.
    return [](Builder& b) { return flatbuffers::Offset<T>(b.EndTable(b.StartTable())); };
}

// Cases for the UDPPackets schema. The namespace is opened only inside the function because
// Packets also has a type called Packet, and opening both for the whole file would make that name
// ambiguous. The multi-byte samples, such as 0x01020304, mostly use differing bytes, so a wrong
// byte order or a shortened read shows. Offset rows end in {} to leave the value check empty. A
// new row needs a sample other than the default and a name unique in this list.
std::vector<SlotCase> GameCases() {
    using namespace UDPPackets;
    return {
        {"Packet.Endpoint", Scalar(&PacketBuilder::add_Endpoint, std::uint8_t{45}), 4,
         Raw<std::uint8_t>(45)},
        {"Packet.UserID", Offset(&PacketBuilder::add_UserID, Text()), 6, {}},
        {"Packet.Payload", Offset(&PacketBuilder::add_Payload, Bytes()), 8, {}},
        {"Packet.SequenceID", Scalar(&PacketBuilder::add_SequenceID, std::uint16_t{0xBEEF}), 10,
         Raw<std::uint16_t>(0xBEEF)},
        {"UDPPacket.Reliable", Scalar(&UDPPacketBuilder::add_Reliable, true), 4,
         Raw<std::uint8_t>(1)},
        {"UDPPacket.Packets", Offset(&UDPPacketBuilder::add_Packets, EmptyTables<Packet>()), 6, {}},
        {"Acknowledgment.AckBits",
         Scalar(&AcknowledgmentBuilder::add_AckBits, std::uint32_t{0x80000001}), 4,
         Raw<std::uint32_t>(0x80000001)},
        {"Acknowledgment.LastSequence",
         Scalar(&AcknowledgmentBuilder::add_LastSequence, std::uint16_t{65535}), 6,
         Raw<std::uint16_t>(65535)},
        {"Segments.SequenceID", Scalar(&SegmentsBuilder::add_SequenceID, std::uint16_t{0x1234}), 4,
         Raw<std::uint16_t>(0x1234)},
        {"Segments.SegmentNumber", Scalar(&SegmentsBuilder::add_SegmentNumber, std::uint8_t{7}), 6,
         Raw<std::uint8_t>(7)},
        {"Segments.TotalSegments", Scalar(&SegmentsBuilder::add_TotalSegments, std::uint8_t{9}), 8,
         Raw<std::uint8_t>(9)},
        {"Segments.LastSegment", Scalar(&SegmentsBuilder::add_LastSegment, true), 10,
         Raw<std::uint8_t>(1)},
        {"Segments.Reliable", Scalar(&SegmentsBuilder::add_Reliable, true), 12,
         Raw<std::uint8_t>(1)},
        {"Segments.Data", Offset(&SegmentsBuilder::add_Data, Bytes()), 14, {}},
        {"Player.Name", Offset(&PlayerBuilder::add_Name, Text()), 10, {}},
        {"Player.Hat", Scalar(&PlayerBuilder::add_Hat, std::uint8_t{5}), 14, Raw<std::uint8_t>(5)},
        {"Player.Pet", Scalar(&PlayerBuilder::add_Pet, std::uint8_t{2}), 16, Raw<std::uint8_t>(2)},
        {"JoinMatch.VexorCount", Scalar(&JoinMatchBuilder::add_VexorCount, 0x01020304), 6,
         Raw<std::int32_t>(0x01020304)},
        {"JoinMatchAck.GameSettings",
         Offset(&JoinMatchAckBuilder::add_GameSettings, EmptyTable<OnlineGameSettings>()),
         12,
         {}},
        {"JoinMatchAck.CurrentGameState",
         Offset(&JoinMatchAckBuilder::add_CurrentGameState, EmptyTable<OnlineGameState>()),
         14,
         {}},
        {"JoinMatchAck.IsHost", Scalar(&JoinMatchAckBuilder::add_IsHost, true), 18,
         Raw<std::uint8_t>(1)},
        {"OnlineGameSettings.PrivateRoomStartTimeInSeconds",
         Scalar(&OnlineGameSettingsBuilder::add_PrivateRoomStartTimeInSeconds, std::uint8_t{8}), 30,
         Raw<std::uint8_t>(8)},
        {"OnlineGameSettings.VexorVisionRadius",
         Scalar(&OnlineGameSettingsBuilder::add_VexorVisionRadius, std::uint8_t{12}), 34,
         Raw<std::uint8_t>(12)},
        {"PlayerDisconnect.TasksDone", Scalar(&PlayerDisconnectBuilder::add_TasksDone, -7), 6,
         Raw<std::int32_t>(-7)},
        {"KickUser.PlayerNumber", Scalar(&KickUserBuilder::add_PlayerNumber, 0x0A0B0C0D), 4,
         Raw<std::int32_t>(0x0A0B0C0D)},
        {"SwitchHost.NewHost", Scalar(&SwitchHostBuilder::add_NewHost, 3), 6, Raw<std::int32_t>(3)},
        {"PlayerHatPetCustomizeResponse.PetIndex",
         Scalar(&PlayerHatPetCustomizeResponseBuilder::add_PetIndex, std::uint8_t{4}), 6,
         Raw<std::uint8_t>(4)},
        {"PlayerHatPetCustomizeResponse.HatIndex",
         Scalar(&PlayerHatPetCustomizeResponseBuilder::add_HatIndex, std::uint8_t{6}), 8,
         Raw<std::uint8_t>(6)},
        {"GameStart.Tasks", Offset(&GameStartBuilder::add_Tasks, SignedBytes()), 6, {}},
        {"GameStart.TotalTasks", Scalar(&GameStartBuilder::add_TotalTasks, 0x00C0FFEE), 8,
         Raw<std::int32_t>(0x00C0FFEE)},
        {"GameStart.SubTasksSet",
         Offset(&GameStartBuilder::add_SubTasksSet, SignedBytes()),
         10,
         {}},
        {"GameEnd.Vexors", Offset(&GameEndBuilder::add_Vexors, Bytes()), 6, {}},
        {"GameEnd.Reason", Scalar(&GameEndBuilder::add_Reason, std::uint8_t{6}), 8,
         Raw<std::uint8_t>(6)},
        {"InputState.StartPredictionID",
         Scalar(&InputStateBuilder::add_StartPredictionID, std::uint32_t{0xFFFFFFF0}), 4,
         Raw<std::uint32_t>(0xFFFFFFF0)},
        {"InputState.Inputs",
         Offset(&InputStateBuilder::add_Inputs, EmptyTables<Vector2>()),
         6,
         {}},
        {"Vector2.Y", Scalar(&Vector2Builder::add_Y, -0.5f), 6, Raw<float>(-0.5f)},
        {"PlayerState.X", Scalar(&PlayerStateBuilder::add_X, 1.25), 6, Raw<double>(1.25)},
        {"PlayerState.Y", Scalar(&PlayerStateBuilder::add_Y, -3.5), 8, Raw<double>(-3.5)},
        {"PlayerState.PredictionID",
         Scalar(&PlayerStateBuilder::add_PredictionID, std::uint32_t{0xDEADBEEF}), 10,
         Raw<std::uint32_t>(0xDEADBEEF)},
        {"WorldState.PlayerStates",
         Offset(&WorldStateBuilder::add_PlayerStates, EmptyTables<PlayerState>()),
         4,
         {}},
        {"KillPlayerAck.X", Scalar(&KillPlayerAckBuilder::add_X, 2.5f), 8, Raw<float>(2.5f)},
        {"KillPlayerAck.Y", Scalar(&KillPlayerAckBuilder::add_Y, -1.5f), 10, Raw<float>(-1.5f)},
        {"ReportBodyInfo.TimeToVote",
         Scalar(&ReportBodyInfoBuilder::add_TimeToVote, std::uint8_t{30}), 8,
         Raw<std::uint8_t>(30)},
        {"EmergencyMeetingInfo.TimeToVote",
         Scalar(&EmergencyMeetingInfoBuilder::add_TimeToVote, std::uint8_t{30}), 6,
         Raw<std::uint8_t>(30)},
        {"ChatMessage.Time",
         Scalar(&ChatMessageBuilder::add_Time, std::uint64_t{0x0102030405060708}), 8,
         Raw<std::uint64_t>(0x0102030405060708)},
        {"RegisterVote.Vote", Scalar(&RegisterVoteBuilder::add_Vote, std::int8_t{-1}), 6,
         Raw<std::int8_t>(-1)},
        {"VotingResult.Votes", Offset(&VotingResultBuilder::add_Votes, SignedBytes()), 4, {}},
        {"VotingResult.Vexor", Scalar(&VotingResultBuilder::add_Vexor, true), 6,
         Raw<std::uint8_t>(1)},
        {"TaskCompleteStatus.TasksDone",
         Scalar(&TaskCompleteStatusBuilder::add_TasksDone, 0x11223344), 4,
         Raw<std::int32_t>(0x11223344)},
        {"TaskCompleteStatus.SubTaskID",
         Scalar(&TaskCompleteStatusBuilder::add_SubTaskID, std::int8_t{-1}), 8,
         Raw<std::int8_t>(-1)},
        {"SabotageTaskStartAck.Success", Scalar(&SabotageTaskStartAckBuilder::add_Success, true), 6,
         Raw<std::uint8_t>(1)},
        {"SabotageTaskEndAck.TaskId",
         Scalar(&SabotageTaskEndAckBuilder::add_TaskId, std::int8_t{-3}), 6, Raw<std::int8_t>(-3)},
        {"SabotageTaskEnd.TaskId", Scalar(&SabotageTaskEndBuilder::add_TaskId, std::int8_t{5}), 6,
         Raw<std::int8_t>(5)},
        {"ReleaseCameraAck.NumPlayersUsingCamera",
         Scalar(&ReleaseCameraAckBuilder::add_NumPlayersUsingCamera, 0x7FFFFFFF), 6,
         Raw<std::int32_t>(0x7FFFFFFF)},
    };
}

// Cases for the Packets schema. Its Packet shares a name with the one above but not the layout:
// UserID is at 12 here and at 6 there, and SequenceID is at 10 in both but is a 32-bit value here
// and a 16-bit one there. A row copied from one list to the other would therefore be wrong.
std::vector<SlotCase> RouterCases() {
    using namespace Packets;
    return {
        {"Packet.Payload", Offset(&PacketBuilder::add_Payload, Bytes()), 8, {}},
        {"Packet.SequenceID", Scalar(&PacketBuilder::add_SequenceID, 0x01020304), 10,
         Raw<std::int32_t>(0x01020304)},
        {"Packet.UserID", Offset(&PacketBuilder::add_UserID, Text()), 12, {}},
        {"Packet.Country", Offset(&PacketBuilder::add_Country, Text()), 18, {}},
        {"RouterJoin.UserID", Offset(&RouterJoinBuilder::add_UserID, Text()), 10, {}},
        {"UserGet.OS", Scalar(&UserGetBuilder::add_OS, std::int8_t{-2}), 6, Raw<std::int8_t>(-2)},
        {"UserGet.AuthProviderID", Scalar(&UserGetBuilder::add_AuthProviderID, std::int8_t{3}), 14,
         Raw<std::int8_t>(3)},
        {"UserGet.CountryCode", Offset(&UserGetBuilder::add_CountryCode, Text()), 20, {}},
        {"UserGetResponse.GameCode", Offset(&UserGetResponseBuilder::add_GameCode, Text()), 10, {}},
        {"UserGetResponse.HasUpdate", Scalar(&UserGetResponseBuilder::add_HasUpdate, true), 20,
         Raw<std::uint8_t>(1)},
        {"UserGetResponse.UpdateMsg",
         Offset(&UserGetResponseBuilder::add_UpdateMsg, Text()),
         22,
         {}},
        {"UserGetResponse.ClientSettings",
         Offset(&UserGetResponseBuilder::add_ClientSettings, EmptyTable<ClientSettingsTable>()),
         24,
         {}},
        {"NewGame.Private", Scalar(&NewGameBuilder::add_Private, true), 6, Raw<std::uint8_t>(1)},
        {"NewGame.Language", Scalar(&NewGameBuilder::add_Language, 16), 8, Raw<std::int32_t>(16)},
        {"NewGameResponse.ServerTime",
         Scalar(&NewGameResponseBuilder::add_ServerTime, std::uint64_t{0x1122334455667788}), 6,
         Raw<std::uint64_t>(0x1122334455667788)},
        {"NewGameResponse.RoomID", Offset(&NewGameResponseBuilder::add_RoomID, Text()), 8, {}},
        {"FindRoomAck.ErrorCode", Scalar(&FindRoomAckBuilder::add_ErrorCode, -5), 4,
         Raw<std::int32_t>(-5)},
    };
}

// Cases for the configuration tables. Sabotage.TimeToDisable at 12, for example, is slot (12 - 4)
// / 2 = 4, the fifth field by id.
std::vector<SlotCase> ConfigCases() {
    using namespace Vexor::Config;
    return {
        {"TasksConfig.Tasks", Offset(&TasksConfigBuilder::add_Tasks, EmptyTables<Task>()), 6, {}},
        {"Task.Type", Offset(&TaskBuilder::add_Type, Text()), 10, {}},
        {"Task.PanelFile", Offset(&TaskBuilder::add_PanelFile, Text()), 14, {}},
        {"Task.SubTaskSets",
         Offset(&TaskBuilder::add_SubTaskSets, EmptyTables<SubTaskSet>()),
         16,
         {}},
        {"Task.TaskObjectID", Scalar(&TaskBuilder::add_TaskObjectID, 0x01020304), 18,
         Raw<std::int32_t>(0x01020304)},
        {"SabotagesConfig.Sabotages",
         Offset(&SabotagesConfigBuilder::add_Sabotages, EmptyTables<Sabotage>()),
         6,
         {}},
        {"Sabotage.TimeToDisable", Scalar(&SabotageBuilder::add_TimeToDisable, 45), 12,
         Raw<std::int32_t>(45)},
        {"Sabotage.LimitedTask", Scalar(&SabotageBuilder::add_LimitedTask, true), 16,
         Raw<std::uint8_t>(1)},
        {"Sabotage.Tasks",
         Offset<SabotageBuilder, flatbuffers::Vector<std::int32_t>>(
             &SabotageBuilder::add_Tasks,
             [](Builder& b) {
                 // The template arguments of Offset are spelled out for this row because a bare
                 // lambda cannot be deduced into a std::function parameter. The helpers used by
                 // the other rows already return one.
                 return b.CreateVector(std::vector<std::int32_t>{1, 2});
             }),
         18,
         {}},
        {"Hat.Scale", Scalar(&HatBuilder::add_Scale, 0.75f), 8, Raw<float>(0.75f)},
        {"HatConfig.HatsUI", Offset(&HatConfigBuilder::add_HatsUI, EmptyTables<Hat>()), 4, {}},
        {"HatConfig.HatsScreen",
         Offset(&HatConfigBuilder::add_HatsScreen, EmptyTables<Hat>()),
         12,
         {}},
    };
}

// Has no state of its own; it only carries the parameter, and each row becomes a separate test
// with its own result.
class SlotLayout : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotLayout, FieldSitsInItsDocumentedSlot) {
    const SlotCase& c = GetParam();
    // The 64 is only the starting size in bytes; the builder grows when a table needs more.
    Builder b(64);
    // Finish wants a typed offset, so the raw number is wrapped again as Offset<void>. It also
    // writes the root offset at the front of the buffer, which is where a reader starts to find
    // the table.
    b.Finish(flatbuffers::Offset<void>(c.write(b)));
    // The bytes are read directly. A round trip through the generated setter and getter would
    // agree with itself even if both used a wrong slot. The builder has to stay alive as long as
    // its buffer is being read.
    const auto layout = ProbeRoot({b.GetBufferPointer(), b.GetSize()});

    // The whole list is compared, so a field in the wrong slot and an unexpected second field both
    // fail. For Packet.SequenceID the list must be exactly {10}. This is an ASSERT because the
    // lookup below makes sense only when that slot is filled.
    ASSERT_EQ(layout.PresentVtableOffsets(), std::vector<int>{c.vtableOffset}) << c.field;
    // Empty for strings, vectors and tables, whose field holds an offset that depends on how the
    // buffer was laid out.
    if (c.rawValueMatches) {
        // Turns the byte offset back into an index by undoing 4 + 2n: 4 gives 0, 10 gives 3 and 34
        // gives 15.
        const auto slot = static_cast<std::size_t>((c.vtableOffset - 4) / 2);
        // The vtable stores distances from the start of the table, so the value lies at the table
        // address plus that entry.
        EXPECT_TRUE(c.rawValueMatches(layout.table + layout.fieldOffsets[slot])) << c.field;
    }
}

// GoogleTest does not accept a dot in a parameter name, so "Packet.Endpoint" becomes
// "PacketEndpoint". Names must be unique within one instantiation, and two fields that differ only
// in where the dot stands would clash.
std::string CaseName(const ::testing::TestParamInfo<SlotCase>& info) {
    std::string name = info.param.field;
    std::erase(name, '.');
    return name;
}

// The prefix keeps the three lists apart. Game and Router both have a Packet.Payload, which would
// otherwise give the same test name twice.
INSTANTIATE_TEST_SUITE_P(Game, SlotLayout, ::testing::ValuesIn(GameCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Router, SlotLayout, ::testing::ValuesIn(RouterCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Config, SlotLayout, ::testing::ValuesIn(ConfigCases()), CaseName);

// Scalar widths are part of the wire format: a wider or narrower type shifts
// nothing in the vtable but changes the bytes a peer reads. Checked at compile
// time, so a schema edit that changes one breaks this build.
template <typename Table, auto Accessor, typename Expected>
constexpr bool kReads =
    std::is_same_v<std::invoke_result_t<decltype(Accessor), const Table*>, Expected>;

// The check compares the accessor's return type exactly, so a change of sign at the same width,
// such as std::uint8_t to std::int8_t, fails as well.
static_assert(kReads<UDPPackets::Packet, &UDPPackets::Packet::Endpoint, std::uint8_t>);
// Sixteen bits in the game packet, while the router packet's field of the same name, checked
// further down, has 32.
static_assert(kReads<UDPPackets::Packet, &UDPPackets::Packet::SequenceID, std::uint16_t>);
static_assert(
    kReads<UDPPackets::Acknowledgment, &UDPPackets::Acknowledgment::AckBits, std::uint32_t>);
static_assert(kReads<UDPPackets::Segments, &UDPPackets::Segments::SegmentNumber, std::uint8_t>);
static_assert(kReads<UDPPackets::Player, &UDPPackets::Player::Hat, std::uint8_t>);
static_assert(kReads<UDPPackets::KickUser, &UDPPackets::KickUser::PlayerNumber, std::int32_t>);
static_assert(kReads<UDPPackets::RegisterVote, &UDPPackets::RegisterVote::Vote, std::int8_t>);
// This field and SabotageId below have no row in the slot lists, so only their type is pinned
// here. Both are signed bytes, which limits the ids they can carry to 127.
static_assert(kReads<UDPPackets::TaskStart, &UDPPackets::TaskStart::TaskID, std::int8_t>);
static_assert(kReads<UDPPackets::Sabotage, &UDPPackets::Sabotage::SabotageId, std::int8_t>);
static_assert(kReads<UDPPackets::ChatMessage, &UDPPackets::ChatMessage::Time, std::uint64_t>);
// Player states carry coordinates as doubles, while the kill answer below uses floats. The two are
// not interchangeable on the wire: one takes eight bytes and the other four.
static_assert(kReads<UDPPackets::PlayerState, &UDPPackets::PlayerState::X, double>);
static_assert(kReads<UDPPackets::KillPlayerAck, &UDPPackets::KillPlayerAck::X, float>);
static_assert(
    kReads<UDPPackets::PlayerDisconnect, &UDPPackets::PlayerDisconnect::TasksDone, std::int32_t>);
// Signed, in line with the negative sample -2 in the router list.
static_assert(kReads<Packets::UserGet, &Packets::UserGet::OS, std::int8_t>);
static_assert(
    kReads<Packets::NewGameResponse, &Packets::NewGameResponse::ServerTime, std::uint64_t>);
// The router counterpart of the 16-bit game field; code that handles both packets cannot share one
// sequence type without a conversion.
static_assert(kReads<Packets::Packet, &Packets::Packet::SequenceID, std::int32_t>);
static_assert(kReads<Vexor::Config::Hat, &Vexor::Config::Hat::Scale, float>);

}  // namespace

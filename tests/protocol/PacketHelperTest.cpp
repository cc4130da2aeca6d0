/*
 * Runs PacketHelper's send functions against a recording sink and checks what reaches it: the
 * endpoint, the reliable flag, the payload's layout and values, and the builder's first
 * allocation. PacketHelper keeps its sink, allocator and request log behind static setters, so the
 * fixture installs its own before a test and takes them out afterwards. Most of the checking is
 * table driven: Cases lists one call per row with its expected outcome, and one parameterised test
 * performs it. The tests at the end cover what a single row cannot show: buffer growth, repeated
 * sends, a missing sink and a sink bound to a thread.
 */
#include "protocol/PacketHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../schema/VtableProbe.h"
#include "protocol/IncomingMessage.h"
#include "schema/game_generated.h"

namespace vexor::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload is an owned copy, so a test can still read it after the send that produced it has
// returned.
struct SentMessage {
    GameUDPEndpoints endpoint;
    Bytes payload;
    bool reliable;
};

class RecordingSink : public GameMessageSink {
  public:
    void Send(GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
              bool reliable) override {
        // A span owns nothing, so the bytes are copied here, while the caller's buffer is still
        // known to exist.
        sent.push_back({endpoint, Bytes(payload.begin(), payload.end()), reliable});
    }
    std::vector<SentMessage> sent;
};

// The defaulted comparison lets a test compare the whole log with an expected vector, which checks
// order and count as well as content.
struct Request {
    GameUDPEndpoints kind;
    int subject;
    friend bool operator==(const Request&, const Request&) = default;
};

// PacketHelper takes ownership of the log, so the entries are kept outside it, in a vector the
// fixture owns. That vector must outlive the log, since only a reference is held.
class RecordingLog : public RequestLog {
  public:
    explicit RecordingLog(std::vector<Request>& requests) : _requests(requests) {}
    void Requested(GameUDPEndpoints kind, int subject) override {
        _requests.push_back({kind, subject});
    }

  private:
    std::vector<Request>& _requests;
};

// Records the size of every block a builder asks for; the first one is the
// builder's initial capacity.
class CountingAllocator : public flatbuffers::DefaultAllocator {
  public:
    std::uint8_t* allocate(std::size_t size) override {
        // The size is noted before delegating, so a block appears in the list in the order it was
        // requested and front() is the initial capacity.
        sizes.push_back(size);
        return DefaultAllocator::allocate(size);
    }
    std::vector<std::size_t> sizes;
};

// Shares the recorders between the tests. The sink and the allocator are lent by raw pointer,
// while the request log is handed over.
class PacketHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PacketHelper::SetSink(&sink);
        PacketHelper::SetAllocator(&allocator);
        PacketHelper::SetRequestLog(std::make_unique<RecordingLog>(requests));
    }
    // The setters change static state that outlives the fixture. Without this reset, PacketHelper
    // would go on holding pointers to destroyed members, and its log a reference to a destroyed
    // vector.
    void TearDown() override {
        PacketHelper::SetSink(nullptr);
        PacketHelper::SetAllocator(nullptr);
        PacketHelper::SetRequestLog(nullptr);
    }

    // A wrong count is reported without stopping the test. If nothing was sent, at(0) throws,
    // which fails the test instead of reading past the end. The reference points into the sink's
    // vector, so another send may invalidate it.
    const SentMessage& OnlyMessage() {
        EXPECT_EQ(sink.sent.size(), 1u);
        return sink.sent.at(0);
    }

    RecordingSink sink;
    CountingAllocator allocator;
    std::vector<Request> requests;
};

// One row of the table: a call and what it must produce. Rows without a payload leave
// payloadMatches empty, so it may be called only when capacity is set.
struct BuilderCase {
    std::string name;
    std::function<void()> send;
    GameUDPEndpoints endpoint;
    std::optional<std::size_t> capacity;  // nothing: no payload at all
    int subject;                          // what the request log hears
    // The vtable offsets present in the payload, and a check of its values.
    std::vector<int> presentFields;
    std::function<bool(const Bytes&)> payloadMatches;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const BuilderCase& c, std::ostream* os) {
    *os << c.name;
}

// Hides the table type, so that rows about different tables fit in one vector. The payload is
// verified before the check runs, so a malformed one yields false and the accessors never touch
// it.
template <typename Table>
std::function<bool(const Bytes&)> Reads(std::function<bool(const Table&)> check) {
    return [check](const Bytes& payload) {
        const auto* table = ReadVerifiedSilent<Table>(payload);
        return table != nullptr && check(*table);
    };
}

// In a FlatBuffers vtable two 16-bit sizes come first, so the first field's entry is at offset 4
// and the second's at 6. A scalar equal to its default is not written: ExitVent with vent 0
// expects no offsets at all yet still reads back 0, and a hat index of 0 leaves only the pet at 6.
std::vector<BuilderCase> Cases() {
    using namespace UDPPackets;
    using E = GameUDPEndpoints;
    using P = PacketHelper;
    // Two rows pin how large numbers wrap in a signed byte: a vote of 255 reads back as 255 - 256
    // = -1, and task 200 as 200 - 256 = -56. The request log still hears the unwrapped 200. Where
    // a call takes two numbers, the log's subject is the first of them.
    return {
        {"JoinMatch",
         [] { P::SendJoinMatch("QX7K2M"); },
         E::JoinMatch,
         64,
         0,
         {4},
         Reads<JoinMatch>([](auto& t) { return t.RoomID()->str() == "QX7K2M"; })},
        {"KickPlayer",
         [] { P::SendKickPlayer(7); },
         E::KickUser,
         64,
         7,
         {4},
         Reads<KickUser>([](auto& t) { return t.PlayerNumber() == 7; })},
        {"EnterVent",
         [] { P::SendEnterVent(3); },
         E::EnterVent,
         128,
         3,
         {4},
         Reads<EnterVent>([](auto& t) { return t.VentIndex() == 3; })},
        {"NavigateToVent",
         [] { P::SendNavigateToVent(12); },
         E::NavigateToVent,
         128,
         12,
         {4},
         Reads<NavigateToVent>([](auto& t) { return t.VentIndex() == 12; })},
        {"ExitVentZero",
         [] { P::SendExitVent(0); },
         E::ExitVent,
         128,
         0,
         {},
         Reads<ExitVent>([](auto& t) { return t.VentIndex() == 0; })},
        {"KillPlayer",
         [] { P::SendKillPlayer(4); },
         E::KillPlayer,
         128,
         4,
         {4},
         Reads<KillPlayer>([](auto& t) { return t.PlayerNumber() == 4; })},
        {"EmergencyMeeting",
         [] { P::SendEmergencyMeeting(2); },
         E::EmergencyMeeting,
         128,
         2,
         {4},
         Reads<EmergencyMeeting>([](auto& t) { return t.PlayerNumber() == 2; })},
        {"ReportBody",
         [] { P::SendReportDeadbody(5); },
         E::ReportBody,
         128,
         5,
         {4},
         Reads<ReportBody>([](auto& t) { return t.PlayerNumber() == 5; })},
        {"ChatWritesNoTime",
         [] { P::SendChatMessage(2, "hi"); },
         E::ChatMessage,
         128,
         2,
         {4, 6},
         Reads<ChatMessage>([](auto& t) {
             // Time is not among the offsets expected above, so the 0 read here is the schema's
             // default and not a stored value.
             return t.PlayerNumber() == 2 && t.Message()->str() == "hi" && t.Time() == 0;
         })},
        {"VoteSkip",
         [] { P::SendVote(1, 255); },
         E::RegisterVote,
         128,
         1,
         {4, 6},
         Reads<RegisterVote>([](auto& t) { return t.PlayerNumber() == 1 && t.Vote() == -1; })},
        {"VotePlayer",
         [] { P::SendVote(3, 8); },
         E::RegisterVote,
         128,
         3,
         {4, 6},
         Reads<RegisterVote>([](auto& t) { return t.PlayerNumber() == 3 && t.Vote() == 8; })},
        {"StartTask",
         [] { P::SendStartTask(6); },
         E::TaskStart,
         128,
         6,
         {4},
         Reads<TaskStart>([](auto& t) { return t.TaskID() == 6; })},
        {"EndTaskAboveInt8",
         [] { P::SendEndTask(200); },
         E::TaskEnd,
         128,
         200,
         {4},
         Reads<TaskEnd>([](auto& t) { return t.TaskID() == -56; })},
        {"PlayerCustomize",
         [] { P::SendPlayerCustomize(11); },
         E::PlayerCustomize,
         128,
         11,
         {4},
         Reads<PlayerCustomize>([](auto& t) { return t.Color() == 11; })},
        {"HatPetNoHat",
         [] { P::SendPlayerHatPetCustomize(0, 2); },
         E::PlayerHatPetCustomize,
         128,
         0,
         {6},
         Reads<PlayerHatPetCustomize>(
             [](auto& t) { return t.HatIndex() == 0 && t.PetIndex() == 2; })},
        {"Sabotage",
         [] { P::SendSabotage(9); },
         E::Sabotage,
         128,
         9,
         {4},
         Reads<Sabotage>([](auto& t) { return t.SabotageId() == 9; })},
        {"SabotageStartTask",
         [] { P::SendSabotageStartTask(21); },
         E::SabotageTaskStart,
         128,
         21,
         {4},
         Reads<SabotageTaskStart>([](auto& t) { return t.TaskId() == 21; })},
        {"SabotageEndTask",
         [] { P::SendSabotageEndTask(2, 22); },
         E::SabotageTaskEnd,
         128,
         2,
         {4, 6},
         Reads<SabotageTaskEnd>([](auto& t) { return t.SabotageId() == 2 && t.TaskId() == 22; })},
        {"GameStart", [] { P::SendGameStart(); }, E::GameStart, std::nullopt, 0, {}, {}},
        {"ToggleRoomType",
         [] { P::SendToggleRoomType(); },
         E::ToggleRoomType,
         std::nullopt,
         0,
         {},
         {}},
        {"SensorsAccess",
         [] { P::SendSensorsAccess(); },
         E::AccessSensors,
         std::nullopt,
         0,
         {},
         {}},
        {"SensorsRelease",
         [] { P::SendSensorsRelease(); },
         E::ReleaseSensors,
         std::nullopt,
         0,
         {},
         {}},
        {"CameraAccess", [] { P::SendCameraAccess(); }, E::AccessCamera, std::nullopt, 0, {}, {}},
        {"CameraRelease",
         [] { P::SendCameraRelease(); },
         E::ReleaseCamera,
         std::nullopt,
         0,
         {},
         {}},
    };
}

// Combines the recorders with the table's rows, so SetUp and TearDown run around each row
// separately.
class Builders : public PacketHelperTest, public ::testing::WithParamInterface<BuilderCase> {};

TEST_P(Builders, SendOneReliableMessageOfTheirKind) {
    const BuilderCase& c = GetParam();
    c.send();

    const SentMessage& message = OnlyMessage();
    EXPECT_EQ(message.endpoint, c.endpoint);
    EXPECT_TRUE(message.reliable);
    // Comparing the full vector also proves that the call was logged once and not twice.
    EXPECT_EQ(requests, (std::vector<Request>{{c.endpoint, c.subject}}));
    // A message without a payload must not even create a buffer, hence the check that the
    // allocator was never asked. The early return also keeps the empty payloadMatches from being
    // called, which would throw.
    if (!c.capacity) {
        EXPECT_TRUE(message.payload.empty());
        EXPECT_TRUE(allocator.sizes.empty());
        return;
    }
    // The assertion has to stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(allocator.sizes.empty());
    EXPECT_EQ(allocator.sizes.front(), *c.capacity);
    ASSERT_FALSE(message.payload.empty());
    // Values alone cannot tell an omitted field from one written with its default, since both read
    // the same. The vtable offsets can.
    EXPECT_EQ(vexor::testing::ProbeRoot(message.payload).PresentVtableOffsets(), c.presentFields);
    EXPECT_TRUE(c.payloadMatches(message.payload));
}

// The generator turns the row's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(PacketHelper, Builders, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// With its length prefix and terminator the string takes 105 bytes. Alignment, the table, the
// vtable and the root offset take the message past the 128 bytes a chat builder starts with, so it
// has to grow without damaging the text.
TEST_F(PacketHelperTest, ALongChatMessageOutgrowsItsBuilder) {
    const std::string text(100, 'x');
    PacketHelper::SendChatMessage(1, text);
    const auto chat = ReadIncoming<GameUDPEndpoints::ChatMessage>(OnlyMessage().payload);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->Message()->str(), text);
}

// An EnterVent message fits in its first block, so two sends make exactly two allocations. A
// buffer kept between sends would show only one.
TEST_F(PacketHelperTest, EverySendUsesAFreshBuffer) {
    PacketHelper::SendEnterVent(1);
    PacketHelper::SendEnterVent(2);
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(allocator.sizes.size(), 2u);
}

// The player asked all the same: the request log still hears it.
TEST_F(PacketHelperTest, WithoutAConnectionNothingIsSent) {
    // Only PacketHelper's pointer is cleared. The fixture's sink still exists, so its empty list
    // shows that neither call reached it.
    PacketHelper::SetSink(nullptr);
    PacketHelper::SendJoinMatch("ROOM");
    PacketHelper::SendKillPlayer(3);
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(requests, (std::vector<Request>{{GameUDPEndpoints::JoinMatch, 0},
                                              {GameUDPEndpoints::KillPlayer, 3}}));
}

// A bot's requests go to its own sink and are not the player's.
TEST_F(PacketHelperTest, AThreadSinkTakesTheRequestsOfItsThreadUnlogged) {
    RecordingSink botSink;
    {
        // The override lasts as long as this object. The inner block ends it before the next send,
        // which must then reach the shared sink again.
        PacketHelper::ThreadSink bot(botSink);
        PacketHelper::SendEnterVent(2);
    }
    PacketHelper::SendExitVent(2);
    ASSERT_EQ(botSink.sent.size(), 1u);
    EXPECT_EQ(botSink.sent[0].endpoint, GameUDPEndpoints::EnterVent);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].endpoint, GameUDPEndpoints::ExitVent);
    // Vent 2 is used for both sends, so the endpoint is what shows that the entry belongs to the
    // second one.
    EXPECT_EQ(requests, (std::vector<Request>{{GameUDPEndpoints::ExitVent, 2}}));
}

}  // namespace
}  // namespace vexor::protocol

// Slots the client skips belong to the server, whose schema may give them
// any type: whatever it writes there, scalar or string, the client's
// verified readers accept the message and read the fields around it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/IncomingMessage.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"
#include "schema/router_generated.h"

namespace {

using namespace vexor;
using protocol::GameUDPEndpoints;
using protocol::ReadIncoming;
using Builder = flatbuffers::FlatBufferBuilder;
using Bytes = std::vector<std::uint8_t>;

// Builds FlatBuffers messages as a server with a fuller schema might, putting data in slots the
// client has no use for, then reads them back through the verified readers. A message function
// creates its own strings first, then the ServerSlots, then opens the table, adds the known
// fields, lets ServerSlots write into the same open table and finishes it. The finished bytes go
// to ReadVerified or ReadIncoming, and the tests compare the known fields with what was put in.
// Slots are addressed by vtable offset: two 16-bit sizes come first, so slot 0 is at 4 and slot 4
// at 12.
constexpr flatbuffers::voffset_t Slot(int number) {
    return static_cast<flatbuffers::voffset_t>(4 + 2 * number);
}

enum class Filler { Scalar, String, Mixed };

// Labels a failed assertion with the filler in use, since the tests loop over several.
std::string Name(Filler filler) {
    switch (filler) {
        case Filler::Scalar:
            return "8-byte scalars";
        case Filler::String:
            return "strings";
        case Filler::Mixed:
            return "scalars and strings";
    }
    return {};
}

// What a server of its own schema keeps in the skipped slots of one table.
// Made before the table starts (strings cannot be written inside a table),
// written while it is open.
class ServerSlots {
  public:
    // Mixed alternates by position in the list, not by slot number: for {2, 4, 5, 6, 7} slots 4
    // and 6 get strings, while 2, 5 and 7 get scalars. A list of one slot therefore gets a scalar.
    // The loop reads _slots because the parameter has been moved from.
    ServerSlots(Builder& b, std::vector<int> slots, Filler filler) : _slots(std::move(slots)) {
        for (std::size_t i = 0; i < _slots.size(); ++i) {
            const bool text = filler == Filler::String || (filler == Filler::Mixed && i % 2 == 1);
            _texts.push_back(text ? b.CreateString("server data " + std::to_string(i))
                                  : flatbuffers::Offset<flatbuffers::String>());
        }
    }

    // Needs the builder given to the constructor, with the table still open, because the string
    // offsets are positions in that builder's buffer. The scalar is passed with default 0; a value
    // equal to its default would be left out and the slot would stay empty.
    void Write(Builder& b) const {
        for (std::size_t i = 0; i < _slots.size(); ++i) {
            if (_texts[i].IsNull())
                b.AddElement<std::uint64_t>(Slot(_slots[i]), 0x8877665544332211ull, 0);
            else
                b.AddOffset(Slot(_slots[i]), _texts[i]);
        }
    }

  private:
    std::vector<int> _slots;
    // Runs parallel to _slots; a null offset marks a slot that gets the scalar.
    std::vector<flatbuffers::Offset<flatbuffers::String>> _texts;
};

template <typename Table>
Bytes Finished(Builder& b, flatbuffers::Offset<Table> root) {
    b.Finish(root);
    // Copies the bytes out, because the builder is local to the calling function and frees its
    // buffer on return.
    return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

Bytes ProfileAnswer(Filler filler) {
    Builder b(512);
    const auto id = b.CreateString("u-7");
    const auto name = b.CreateString("Nova");
    const auto code = b.CreateString("G-1");
    const auto message = b.CreateString("new version");
    const ServerSlots server(b, {2, 4, 5, 6, 7}, filler);
    // Constructing the table builder starts the table, so every string, the server's included, has
    // to exist by now.
    Packets::UserGetResponseBuilder answer(b);
    answer.add_ID(id);
    answer.add_Name(name);
    answer.add_GameCode(code);
    answer.add_HasUpdate(true);
    answer.add_UpdateMsg(message);
    server.Write(b);
    return Finished(b, answer.Finish());
}

Bytes PlayerJoinMessage(Filler filler) {
    Builder b(256);
    const auto name = b.CreateString("Ann");
    const ServerSlots server(b, {4}, filler);
    UDPPackets::PlayerBuilder player(b);
    player.add_Number(2);
    player.add_Color(7);
    player.add_Name(name);
    player.add_Hat(5);
    player.add_Pet(3);
    server.Write(b);
    // Finish closes the player's table before the vector starts; FlatBuffers does not allow one to
    // be built inside the other.
    const auto players = b.CreateVector(std::vector{player.Finish()});
    return Finished(b, UDPPackets::CreatePlayerJoin(b, players));
}

// Covers tables whose slot 0 is the skipped one. The setter comes as a member pointer, and Value
// is deduced separately from it, so a plain int such as 3 converts to the field's own type at the
// call.
template <typename TableBuilder, typename Add, typename Value>
Bytes SlotZeroMessage(Filler filler, Add add, Value value) {
    Builder b(128);
    const ServerSlots server(b, {0}, filler);
    TableBuilder table(b);
    (table.*add)(value);
    server.Write(b);
    return Finished(b, table.Finish());
}

TEST(UnusedSlots, TheProfileAnswerVerifiesWhateverTheServerKeepsInItsSlots) {
    for (Filler filler : {Filler::Scalar, Filler::String, Filler::Mixed}) {
        // The table read below is a view into these bytes, so they must outlive it.
        const Bytes bytes = ProfileAnswer(filler);
        const auto* answer = protocol::ReadVerified<Packets::UserGetResponse>(bytes, "profile");
        ASSERT_NE(answer, nullptr) << Name(filler);
        EXPECT_EQ(answer->ID()->str(), "u-7");
        EXPECT_EQ(answer->Name()->str(), "Nova");
        EXPECT_EQ(answer->GameCode()->str(), "G-1");
        EXPECT_TRUE(answer->HasUpdate());
        EXPECT_EQ(answer->UpdateMsg()->str(), "new version");
        // The settings were not written, so they must read as null even with filler in the skipped
        // slots.
        EXPECT_EQ(answer->ClientSettings(), nullptr);
    }
}

TEST(UnusedSlots, GameMessagesVerifyWhateverTheServerKeepsInTheirSlots) {
    using Switch = UDPPackets::SwitchHostBuilder;
    using StartAck = UDPPackets::SabotageTaskStartAckBuilder;
    using EndAck = UDPPackets::SabotageTaskEndAckBuilder;
    // Mixed would add nothing here: these messages fill one slot, and position 0 of Mixed is a
    // scalar, the same as Scalar.
    for (Filler filler : {Filler::Scalar, Filler::String}) {
        const Bytes join = PlayerJoinMessage(filler);
        const auto* joined = ReadIncoming<GameUDPEndpoints::PlayerJoin>(join);
        ASSERT_NE(joined, nullptr) << Name(filler);
        const auto* player = joined->Players()->Get(0);
        EXPECT_EQ(player->Number(), 2);
        EXPECT_EQ(player->Color(), 7);
        EXPECT_EQ(player->Name()->str(), "Ann");
        EXPECT_EQ(player->Hat(), 5);
        EXPECT_EQ(player->Pet(), 3);

        const Bytes host = SlotZeroMessage<Switch>(filler, &Switch::add_NewHost, 3);
        const auto* switched = ReadIncoming<GameUDPEndpoints::SwitchHost>(host);
        ASSERT_NE(switched, nullptr) << Name(filler);
        EXPECT_EQ(switched->NewHost(), 3);

        const Bytes start = SlotZeroMessage<StartAck>(filler, &StartAck::add_Success, true);
        const auto* started = ReadIncoming<GameUDPEndpoints::SabotageTaskStartAck>(start);
        ASSERT_NE(started, nullptr) << Name(filler);
        EXPECT_TRUE(started->Success());

        const Bytes end = SlotZeroMessage<EndAck>(filler, &EndAck::add_TaskId, std::int8_t{5});
        const auto* ended = ReadIncoming<GameUDPEndpoints::SabotageTaskEndAck>(end);
        ASSERT_NE(ended, nullptr) << Name(filler);
        EXPECT_EQ(ended->TaskId(), 5);
    }
}

}  // namespace

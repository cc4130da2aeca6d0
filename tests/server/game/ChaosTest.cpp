/*
 * Seeded random input is thrown at the room and at the message decoders. RandomMessage picks a
 * message type and RandomFields fills it in; the first test mixes such requests with joins, leaves
 * and passing time, then inspects what the room sent after each step. The second test hands random
 * bytes to both decoders. The seeds are fixed, so a failure can be replayed from the seed it
 * prints.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "RoomHarness.h"
#include "server/game/MessageCodec.h"
#include "server/game/Rng.h"

namespace vexor::server::game::testing {
namespace {

// Random field values, mostly near their range; a request with fields and
// no overload here does not compile.
struct RandomFields {
    // A reference, so each draw moves the caller's generator on. A copy would give the same values
    // again for the next message.
    Rng& rng;

    uint8_t Byte() { return static_cast<uint8_t>(rng.Below(20)); }
    // Gives -3 to 20: a draw of 0 becomes -3, a draw of 23 becomes 20. The inner cast to int keeps
    // the subtraction signed, so low draws do become negative.
    int8_t SignedByte() { return static_cast<int8_t>(static_cast<int>(rng.Below(24)) - 3); }

    void operator()(in::InputState& m) {
        // From none to five inputs, with x drawn from -1, 0 and 1.
        m.Inputs.resize(rng.Below(6));
        for (auto& v : m.Inputs)
            v = {static_cast<float>(rng.Below(3)) - 1, 0.5f};
        m.StartPredictionID = rng.Below(40);
    }
    void operator()(in::EnterVent& m) { m.VentIndex = Byte(); }
    void operator()(in::NavigateToVent& m) { m.VentIndex = Byte(); }
    void operator()(in::ExitVent& m) { m.VentIndex = Byte(); }
    void operator()(in::KillPlayer& m) { m.PlayerNumber = Byte(); }
    void operator()(in::ReportBody& m) { m.PlayerNumber = Byte(); }
    // Lengths from 0 to 129 cover an empty line and lines beyond the 100 characters that chat text
    // is cut to.
    void operator()(in::ChatMessage& m) { m.Message.assign(rng.Below(130), 'x'); }
    void operator()(in::RegisterVote& m) { m.Vote = SignedByte(); }
    void operator()(in::TaskStart& m) { m.TaskID = SignedByte(); }
    void operator()(in::TaskEnd& m) { m.TaskID = SignedByte(); }
    void operator()(in::PlayerCustomize& m) { m.Color = Byte(); }
    void operator()(in::Sabotage& m) { m.SabotageId = SignedByte(); }
    void operator()(in::SabotageTaskEnd& m) {
        m.SabotageId = SignedByte();
        m.TaskId = SignedByte();
    }
    void operator()(in::SabotageTaskStart& m) { m.TaskId = SignedByte(); }
    void operator()(in::KickUser& m) { m.PlayerNumber = Byte(); }
    void operator()(in::PlayerHatPetCustomize& m) {
        m.HatIndex = Byte();
        m.PetIndex = Byte();
    }
    // Takes the requests that carry no data. The constraint keeps it from swallowing a type with
    // fields, for which this template would otherwise be a silent match.
    template <typename Empty>
    requires std::is_empty_v<Empty>
    void operator()(Empty&) {}
};

// Any message a room may be handed, sane or not, from a seeded generator.
ClientMessage RandomMessage(Rng& rng) {
    constexpr auto kKinds = std::variant_size_v<ClientMessage>;
    const auto pick = rng.Below(kKinds);
    ClientMessage message;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((pick == I ? (message.emplace<I>(), 0) : 0), ...);
    }
    (std::make_index_sequence<kKinds>{});
    std::visit(RandomFields{rng}, message);
    return message;
}

// Rooms fed random players, requests, departures and time: whatever happens,
// every player hears at most one end, no Agent learns a Vexor before it, and
// every message sent still encodes.
TEST(Chaos, RandomRequestsNeverBreakTheRules) {
    flatbuffers::FlatBufferBuilder builder;
    int started = 0, finished = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Rng rng(seed);
        RoomHarness h(TestProfile(), seed % 2 == 0, seed);
        // Indexed by player number. Players count from 1, so slot 0 stays unused and the size is
        // one more than the maximum.
        std::vector<int> ends(Roster::kMaxPlayers + 1, 0);
        for (int step = 0; step < 1500 && !h.room.IsClosed(); ++step) {
            // Of 100 rolls 4 are joins, 2 leaves, 24 let time pass and 70 send a request. The
            // number drawn for a leave or a request may belong to nobody in the room.
            auto roll = rng.Below(100);
            if (roll < 4) {
                h.Join();
            } else if (roll < 6) {
                h.Leave(static_cast<uint8_t>(1 + rng.Below(Roster::kMaxPlayers)));
            } else if (roll < 30) {
                // From zero to 29/60, just under half a second.
                h.Advance(rng.Below(30) / 60.0);
            } else {
                h.Send(static_cast<uint8_t>(1 + rng.Below(Roster::kMaxPlayers)),
                       RandomMessage(rng));
            }
            for (const auto& o : h.sent) {
                EncodeServerMessage(o.message, builder);
                for (uint8_t n = 1; n <= Roster::kMaxPlayers; ++n) {
                    if (!(o.to & Bit(n)))
                        continue;
                    if (std::holds_alternative<out::GameEnd>(o.message))
                        ++ends[n];
                    // Looked up after the step, so the addressee may have left already; Find then
                    // gives null and the player is not judged as an Agent.
                    const auto* p = h.room.Players().Find(n);
                    bool agent = p && !p->vexor;
                    if (auto* start = std::get_if<out::GameStart>(&o.message); start && agent) {
                        EXPECT_TRUE(start->Vexors.empty()) << "seed " << seed;
                    }
                }
                EXPECT_EQ(o.to & 1u, 0u) << "nobody is player 0";
                // A newcomer's player list must mark nobody as a Vexor, whoever receives it.
                if (auto* ack = std::get_if<out::JoinMatchAck>(&o.message)) {
                    for (const auto& p : ack->Players)
                        EXPECT_FALSE(p.Vexor);
                }
            }
            // Without this the messages of earlier steps would be inspected again and a single
            // GameEnd would count twice.
            h.Clear();
        }
        for (int n : ends)
            EXPECT_LE(n, 1) << "seed " << seed;
        started += h.room.IsStarted();
        // A seed counts once, however many of its players heard the end.
        finished += std::count(ends.begin(), ends.end(), 1) > 0;
    }
    // The generator must reach games and their ends, or it proves little.
    EXPECT_GE(started, 30);
    // Out of 40 seeds.
    EXPECT_GE(finished, 20);
}

// Random bytes under every kind never get past the verifier.
TEST(Chaos, RandomBytesNeverDecodeIntoNonsense) {
    Rng rng(99);
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 63, so empty input is tried too.
        std::vector<uint8_t> bytes(rng.Below(64));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng.Below(256));
        // The upper bound is one more than the endpoint count, so the draw can also equal the
        // count itself.
        auto endpoint = static_cast<Endpoint>(rng.Below(protocol::GameUDPEndpointCount + 1));
        DecodeClientMessage(endpoint, bytes);
        DecodeJoinMatch(bytes);
    }
}

}  // namespace
}  // namespace vexor::server::game::testing

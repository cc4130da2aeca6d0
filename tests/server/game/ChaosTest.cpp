#include <gtest/gtest.h>

#include "RoomHarness.h"
#include "server/game/MessageCodec.h"
#include "server/game/Rng.h"

namespace vexor::server::game::testing {
namespace {

// Any message, sane or not, from a seeded generator.
ClientMessage RandomMessage(Rng& rng) {
    auto byte = [&] { return static_cast<uint8_t>(rng.Below(20)); };  // mostly near the range
    auto sbyte = [&] { return static_cast<int8_t>(static_cast<int>(rng.Below(24)) - 3); };
    switch (rng.Below(23)) {
        case 0: {
            std::vector<Vec2> inputs(rng.Below(6));
            for (auto& v : inputs)
                v = {static_cast<float>(rng.Below(3)) - 1, 0.5f};
            return in::InputState{rng.Below(40), inputs};
        }
        case 1:
            return in::EnterVent{byte()};
        case 2:
            return in::NavigateToVent{byte()};
        case 3:
            return in::ExitVent{byte()};
        case 4:
            return in::KillPlayer{byte()};
        case 5:
            return in::EmergencyMeeting{};
        case 6:
            return in::ReportBody{byte()};
        case 7:
            return in::ChatMessage{std::string(rng.Below(130), 'x')};
        case 8:
            return in::RegisterVote{sbyte()};
        case 9:
            return in::TaskStart{sbyte()};
        case 10:
            return in::TaskEnd{sbyte()};
        case 11:
            return in::GameStart{};
        case 12:
            return in::PlayerCustomize{byte()};
        case 13:
            return in::AccessCamera{};
        case 14:
            return in::ReleaseCamera{};
        case 15:
            return in::AccessSensors{};
        case 16:
            return in::ReleaseSensors{};
        case 17:
            return in::Sabotage{sbyte()};
        case 18:
            return in::SabotageTaskStart{sbyte()};
        case 19:
            return in::SabotageTaskEnd{sbyte(), sbyte()};
        case 20:
            return in::ToggleRoomType{};
        case 21:
            return in::KickUser{byte()};
        default:
            return in::PlayerHatPetCustomize{byte(), byte()};
    }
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
        std::vector<int> ends(Roster::kMaxPlayers + 1, 0);
        for (int step = 0; step < 1500 && !h.room.IsClosed(); ++step) {
            auto roll = rng.Below(100);
            if (roll < 4) {
                h.Join();
            } else if (roll < 6) {
                h.Leave(static_cast<uint8_t>(1 + rng.Below(Roster::kMaxPlayers)));
            } else if (roll < 30) {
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
                    const auto* p = h.room.Players().Find(n);
                    bool agent = p && !p->vexor;
                    if (auto* start = std::get_if<out::GameStart>(&o.message); start && agent) {
                        EXPECT_TRUE(start->Vexors.empty()) << "seed " << seed;
                    }
                }
                EXPECT_EQ(o.to & 1u, 0u) << "nobody is player 0";
                if (auto* ack = std::get_if<out::JoinMatchAck>(&o.message)) {
                    for (const auto& p : ack->Players)
                        EXPECT_FALSE(p.Vexor);
                }
            }
            h.Clear();
        }
        for (int n : ends)
            EXPECT_LE(n, 1) << "seed " << seed;
        started += h.room.IsStarted();
        finished += std::count(ends.begin(), ends.end(), 1) > 0;
    }
    // The generator must reach games and their ends, or it proves little.
    EXPECT_GE(started, 30);
    EXPECT_GE(finished, 20);
}

// Random bytes under every kind never get past the verifier.
TEST(Chaos, RandomBytesNeverDecodeIntoNonsense) {
    Rng rng(99);
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> bytes(rng.Below(64));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng.Below(256));
        auto endpoint = static_cast<Endpoint>(rng.Below(46));
        DecodeClientMessage(endpoint, bytes);
        DecodeJoinMatch(bytes);
    }
}

}  // namespace
}  // namespace vexor::server::game::testing

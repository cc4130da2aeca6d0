/*
 * Pins down what a refused request sends back. Each case has an arrange step that brings a fresh
 * Game into the right state and returns the sender with the request to be refused. The loop then
 * clears the recorded traffic, sends that request and inspects what came out. One table expects a
 * single answer to the sender, equal on the wire to a stated message; the other expects silence.
 * The clearing has to come after the arranging, because setting up a game sends messages too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "RoomHarness.h"
#include "server/game/MessageCodec.h"

namespace vexor::server::game::testing {
namespace {

// A message as its client receives it.
std::pair<Endpoint, std::vector<uint8_t>> Wire(const ServerMessage& message) {
    flatbuffers::FlatBufferBuilder b;
    auto bytes = EncodeServerMessage(message, b);
    // Copies the bytes out, since the builder dies on return. Endpoint and bytes together let two
    // messages be compared without an equality operator on their types.
    return {EndpointOf(message), {bytes.begin(), bytes.end()}};
}

// Four players: a private lobby hosted by player 1, or a public match past
// its opening cooldowns.
struct Game {
    explicit Game(bool started) : h(TestProfile(), !started) {
        if (!started) {
            for (int i = 0; i < 4; ++i)
                h.Join();
            // In a lobby no roles exist yet, so vexor stays 0 and agents stays empty. Lobby cases
            // therefore name players by number.
            return;
        }
        h.StartGame(4);
        h.Advance(1.1);
        vexor = h.FirstVexor();
        agents = h.Agents();
    }

    void Expect(uint8_t sender, ClientMessage message) {
        // A setup step has to succeed; otherwise the request under test could be refused for a
        // different reason than the case names.
        EXPECT_EQ(h.Send(sender, std::move(message)), Verdict::Accepted);
    }
    // Called by agents[1], which leaves agents[0] as the sender of the request under test.
    void Meeting() { Expect(agents[1], in::EmergencyMeeting{}); }
    uint8_t Color(uint8_t n) const { return h.room.Players().Find(n)->color; }

    RoomHarness h;
    uint8_t vexor = 0;
    std::vector<uint8_t> agents;
};

using Arrange = std::function<std::pair<uint8_t, ClientMessage>(Game&)>;

// Refusals whose answer can say no: the sender alone hears it, and the
// control its client holds locked comes back.
TEST(Refusals, AnswerTheSenderWhereTheAnswerCanSayNo) {
    struct Case {
        const char* what;
        bool started;
        Arrange arrange;
        // Receives the game and the sender because some answers repeat the room's current state,
        // such as the sender's colour.
        std::function<ServerMessage(Game&, uint8_t)> answer;
    };
    auto noTaskPanel = [](Game&, uint8_t) -> ServerMessage { return out::TaskStartAck{false}; };
    auto noRepairPanel = [](Game&, uint8_t) -> ServerMessage {
        return out::SabotageTaskStartAck{false};
    };
    const Case cases[] = {
        {"a task start in the lobby", false, [](Game&) { return std::pair(2, in::TaskStart{0}); },
         noTaskPanel},
        {"a task start in a meeting", true,
         [](Game& g) {
             g.Meeting();
             return std::pair(g.agents[0], in::TaskStart{0});
         },
         noTaskPanel},
        {"a Vexor's task start", true, [](Game& g) { return std::pair(g.vexor, in::TaskStart{0}); },
         noTaskPanel},
        {"a task start after the end", true,
         [](Game& g) {
             // The departure of the only Vexor ends the match.
             g.h.Leave(g.vexor);
             return std::pair(g.agents[0], in::TaskStart{0});
         },
         noTaskPanel},
        {"a ghost's repair", true,
         [](Game& g) {
             // The sabotage runs first, so there is something to repair and the sender's death is
             // the only reason for the refusal.
             g.Expect(g.vexor, in::Sabotage{1});
             g.Expect(g.vexor, in::KillPlayer{g.agents[0]});
             return std::pair(g.agents[0], in::SabotageTaskStart{3});
         },
         noRepairPanel},
        {"a repair in a meeting", true,
         [](Game& g) {
             g.Expect(g.vexor, in::Sabotage{1});
             g.Expect(g.vexor, in::KillPlayer{g.agents[0]});
             // The meeting is opened by a report because the emergency button is refused while
             // this sabotage runs. That is why the kill comes first.
             g.Expect(g.agents[1], in::ReportBody{g.agents[0]});
             return std::pair(g.agents[2], in::SabotageTaskStart{3});
         },
         noRepairPanel},
        {"a repair with nothing to repair", true,
         [](Game& g) { return std::pair(g.agents[0], in::SabotageTaskStart{3}); }, noRepairPanel},
        {"a taken colour", false, [](Game&) { return std::pair(2, in::PlayerCustomize{0}); },
         [](Game& g, uint8_t n) -> ServerMessage {
             // Carries the colour the player still has, not the one asked for, so the client can
             // return to it.
             return out::PlayerCustomizeResponse{n, n, g.Color(n)};
         }},
        {"a colour change in the game", true,
         [](Game& g) { return std::pair(g.agents[0], in::PlayerCustomize{9}); },
         [](Game& g, uint8_t n) -> ServerMessage {
             return out::PlayerCustomizeResponse{n, n, g.Color(n)};
         }},
        {"a hat change in the game", true,
         [](Game& g) {
             return std::pair(g.agents[0], in::PlayerHatPetCustomize{1, 1});
         },
         [](Game&, uint8_t n) -> ServerMessage {
             // Hat and pet are still 0, since the sender never changed them in the lobby.
             return out::PlayerHatPetCustomizeResponse{n, 0, 0};
         }},
        {"a vent move to an unconnected vent", true,
         [](Game& g) {
             g.Expect(g.vexor, in::EnterVent{1});
             return std::pair(g.vexor, in::NavigateToVent{4});
         },
         [](Game&, uint8_t n) -> ServerMessage {
             // Names vent 1, where the Vexor still is, and not the requested vent 4.
             return out::NavigateToVentAck{n, 1};
         }},
        {"cameras in a meeting", true,
         [](Game& g) {
             g.Meeting();
             return std::pair(g.agents[0], in::AccessCamera{});
         },
         [](Game&, uint8_t) -> ServerMessage { return out::AccessCameraAck{false}; }},
        {"a camera release without watching", true,
         [](Game& g) {
             // Another player is watching, so the answer has to report one camera user along with
             // the failure.
             g.Expect(g.agents[1], in::AccessCamera{});
             return std::pair(g.agents[0], in::ReleaseCamera{});
         },
         [](Game&, uint8_t) -> ServerMessage {
             return out::ReleaseCameraAck{false, 1};
         }},
        {"admin in a meeting", true,
         [](Game& g) {
             g.Meeting();
             return std::pair(g.agents[0], in::AccessSensors{});
         },
         [](Game&, uint8_t) -> ServerMessage { return out::AccessSensorsAck{false}; }},
        {"an admin release without using it", true,
         [](Game& g) { return std::pair(g.agents[0], in::ReleaseSensors{}); },
         [](Game&, uint8_t) -> ServerMessage { return out::ReleaseSensorsAck{false}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case keeps deaths, sabotages and meetings from leaking into the
        // next.
        Game g(c.started);
        auto [sender, request] = c.arrange(g);
        g.h.Clear();
        EXPECT_EQ(g.h.Send(sender, request), Verdict::Refused);
        ASSERT_EQ(g.h.sent.size(), 1u);
        // The recipients are a bit mask, so equality with the sender's bit alone rules out anyone
        // else having been told.
        EXPECT_EQ(g.h.sent[0].to, Bit(sender));
        EXPECT_EQ(Wire(g.h.sent[0].message), Wire(c.answer(g, sender)));
    }
}

// Refusals whose answers cannot say no send nothing at all: no answer could
// be told from an acceptance. The client's controls come back with later
// events (a player or object entering reach, the next meeting closing, the
// next sabotage, the next player list change), as noted where each is refused.
TEST(Refusals, StaySilentWhereNoAnswerCanSayNo) {
    struct Case {
        const char* what;
        bool started;
        Arrange arrange;
    };
    // Lobby cases send from player 2, a guest, because player 1 is the host. In the chat case the
    // line has no text once its tags are removed, which leaves nothing to pass on.
    const Case cases[] = {
        {"a kill out of reach", true,
         [](Game& g) {
             g.h.WalkTo(g.agents[0], {4, 0});
             return std::pair(g.vexor, in::KillPlayer{g.agents[0]});
         }},
        {"a report with no body", true,
         [](Game& g) { return std::pair(g.agents[0], in::ReportBody{g.agents[1]}); }},
        {"an emergency away from the button", true,
         [](Game& g) {
             g.h.WalkTo(g.agents[0], {5, 0});
             return std::pair(g.agents[0], in::EmergencyMeeting{});
         }},
        {"a vote outside a meeting", true,
         [](Game& g) { return std::pair(g.agents[0], in::RegisterVote{-1}); }},
        {"a task end with no panel open", true,
         [](Game& g) { return std::pair(g.agents[0], in::TaskEnd{0}); }},
        {"a sabotage while another runs", true,
         [](Game& g) {
             g.Expect(g.vexor, in::Sabotage{1});
             return std::pair(g.vexor, in::Sabotage{2});
         }},
        {"a repair end with no repair open", true,
         [](Game& g) {
             // With the sabotage running, the missing SabotageTaskStart is what gets the repair
             // end refused.
             g.Expect(g.vexor, in::Sabotage{1});
             return std::pair(g.agents[0], in::SabotageTaskEnd{1, 3});
         }},
        {"an Agent's vent", true, [](Game& g) { return std::pair(g.agents[0], in::EnterVent{1}); }},
        {"a vent exit outside a vent", true,
         [](Game& g) { return std::pair(g.vexor, in::ExitVent{1}); }},
        {"a vent move outside a vent", true,
         [](Game& g) { return std::pair(g.vexor, in::NavigateToVent{2}); }},
        {"a living player's chat in play", true,
         [](Game& g) { return std::pair(g.agents[0], in::ChatMessage{"hi"}); }},
        {"a start during the game", true,
         [](Game& g) { return std::pair(g.agents[0], in::GameStart{}); }},
        {"a start by a guest", false, [](Game&) { return std::pair(2, in::GameStart{}); }},
        {"a room toggle by a guest", false,
         [](Game&) { return std::pair(2, in::ToggleRoomType{}); }},
        {"a kick by a guest", false, [](Game&) { return std::pair(2, in::KickUser{3}); }},
        {"a markup-only chat line", false,
         [](Game&) { return std::pair(2, in::ChatMessage{"<b></b>"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(c.started);
        auto [sender, request] = c.arrange(g);
        g.h.Clear();
        EXPECT_EQ(g.h.Send(sender, request), Verdict::Refused);
        // Checks the traffic to all players, not just the sender, so a stray broadcast would fail
        // as well.
        EXPECT_TRUE(g.h.sent.empty());
    }
}

}  // namespace
}  // namespace vexor::server::game::testing

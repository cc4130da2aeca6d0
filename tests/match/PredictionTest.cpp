// The local avatar: input, prediction, sending and reconciliation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AvatarFixture.h"

namespace vexor {
namespace {

using testing::SentInputs;
using testing::ServerState;

// Walks a locally controlled avatar one fixed step at a time with LocalStep, then compares where
// it stands, how many inputs it has counted and which messages the sink caught. The server's side
// is played by hand through OnReceiveState, so a test decides which inputs are confirmed and at
// what position. The id in a state is a count: state N gives the position after inputs 0 to N-1,
// the place where input N starts. Inputs from N on stay unconfirmed, are sent again and are
// replayed if the positions differ.
constexpr Vec2 kRight{1, 0};
constexpr Vec2 kUp{0, 1};
constexpr Vec2 kRest{0, 0};

class PredictionTest : public testing::AvatarTest {
  protected:
    // Where `steps` inputs of `input` take an avatar from `from` in open space.
    static Vec2 Walked(Vec2 from, Vec2 input, int steps) {
        // One multiplication stands in for many single steps, so the last bits can differ from a
        // position added up step by step. ExpectAt therefore compares with a tolerance, while
        // tests that need an untouched position save At(me) and compare it exactly.
        return from + input * (kSpeed * kStep * static_cast<float>(steps));
    }
    void ExpectAt(Vec2 expected, const char* what) {
        const Vec2 at = At(me);
        EXPECT_NEAR(at.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(at.y, expected.y, 1e-4f) << what;
    }

    // Built anew with the fixture for every test, so ids start at 0 and the avatar at the origin.
    // The last argument makes it the local avatar.
    match::PlayerController& me = Spawn(1, {0, 0}, true);
};

TEST_F(PredictionTest, AtRestNothingIsSentAndThePredictionIdStays) {
    for (int step = 0; step < 10; ++step)
        EXPECT_FALSE(LocalStep(me, kRest));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(me.ClientPredictionID(), 0u);
    EXPECT_EQ(At(me), (Vec2{0, 0}));
}

// Since nothing has been confirmed, the second message starts at 0 again and repeats the first
// input. A lost message is thus covered by the next one.
TEST_F(PredictionTest, EveryStepSendsAllUnconfirmedInputsUnreliably) {
    ASSERT_TRUE(LocalStep(me, kRight));
    ASSERT_TRUE(LocalStep(me, kUp));
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_FALSE(sink.messages[1].reliable);
    EXPECT_EQ(sink.messages[1].start, 0u);
    EXPECT_EQ(sink.messages[1].inputs, (std::vector<Vec2>{kRight, kUp}));
    EXPECT_EQ(sink.undecodable, 0);
    ExpectAt(Walked(Walked({0, 0}, kRight, 1), kUp, 1), "one step right, one up");
}

// At most 25 inputs may be unconfirmed. The 26th step is refused, so the count stays at 25 (ids 0
// to 24), yet the step still sends a message: 26 messages in all, the last one repeating the same
// 25 inputs.
TEST_F(PredictionTest, The26thStepSends25InputsAndDoesNotMove) {
    for (int step = 0; step < 25; ++step)
        ASSERT_TRUE(LocalStep(me, kRight)) << "step " << step;
    const Vec2 after25 = At(me);
    ExpectAt(Walked({0, 0}, kRight, 25), "25 inputs applied");

    EXPECT_FALSE(LocalStep(me, kRight));
    EXPECT_EQ(At(me), after25) << "the 26th input is not applied";
    EXPECT_EQ(me.ClientPredictionID(), 25u);
    ASSERT_EQ(sink.messages.size(), 26u);
    EXPECT_EQ(sink.messages.back().start, 0u);
    EXPECT_EQ(sink.messages.back().inputs.size(), 25u);
}

TEST_F(PredictionTest, AConfirmationWithinABurstReopensTheWindow) {
    for (int step = 0; step < 40; ++step)
        LocalStep(me, kRight);
    EXPECT_EQ(me.ClientPredictionID(), 25u);
    // Messages 25 to 39 belong to the 15 refused steps, which keep resending the full window.
    for (std::size_t m = 25; m < 40; ++m)
        EXPECT_EQ(sink.messages[m].inputs.size(), 25u) << "message " << m;

    // Confirming 10 of 25 inputs leaves ids 10 to 24 open. The next step adds id 25, so its
    // message starts at 10 and carries 16 inputs. The confirmed place is the predicted one, so the
    // avatar is not set back.
    const Vec2 confirmed = Walked({0, 0}, kRight, 10);
    me.OnReceiveState(*ServerState(10, confirmed.x, confirmed.y));
    EXPECT_TRUE(LocalStep(me, kRight));
    EXPECT_EQ(me.ClientPredictionID(), 26u);
    EXPECT_EQ(sink.messages.back().start, 10u);
    EXPECT_EQ(sink.messages.back().inputs.size(), 16u);
    ExpectAt(Walked({0, 0}, kRight, 26), "the prediction kept its 25 and added one");
}

TEST_F(PredictionTest, AStateMatchingThePredictionLeavesTheAvatarAlone) {
    for (int step = 0; step < 6; ++step)
        LocalStep(me, kRight);
    const Vec2 before = At(me);
    // State 4 has to be measured against the place recorded after four steps, not against the
    // avatar's present place after six. Comparing with the latter would find a difference of two
    // steps and correct a prediction that was right.
    const Vec2 predicted4 = Walked({0, 0}, kRight, 4);
    // Within the tolerance of the comparison: no correction at all.
    me.OnReceiveState(*ServerState(4, predicted4.x + 5e-4, predicted4.y));
    EXPECT_EQ(At(me), before);
    EXPECT_EQ(me.Corrections(), 0u);
    EXPECT_EQ(me.LastReceivedClientPredictionID, 4u);
    me.OnReceiveState(*ServerState(4, predicted4.x, predicted4.y));
    EXPECT_EQ(At(me), before) << "the same confirmation again changes nothing";
}

TEST_F(PredictionTest, ADifferingStateSnapsAndReplaysTheLaterInputsInOrder) {
    const std::vector<Vec2> inputs{kRight, kRight, kRight, kUp, kUp, kRight, kUp, kUp};
    for (Vec2 input : inputs)
        LocalStep(me, input);
    // The server has input 3 still to do and stands a little off.
    const Vec2 server{0.1f, -0.3f};
    // Inputs 0 to 2 are done on the server, so the avatar is put at its position and inputs 3 to 7
    // (up, up, right, up, up) are applied again from there.
    me.OnReceiveState(*ServerState(3, server.x, server.y));
    Vec2 replayed = server;
    std::vector<Vec2> before;  // the position before each later input
    for (std::size_t i = 3; i < inputs.size(); ++i) {
        // Pushed before the step is added, so before[0] is the start of input 3 and before[id - 3]
        // the start of input id.
        before.push_back(replayed);
        replayed = Walked(replayed, inputs[i], 1);
    }
    ExpectAt(replayed, "server position plus the unconfirmed inputs");
    EXPECT_EQ(me.Corrections(), 1u);

    // The replay recorded where each input started: confirming any of them
    // at that place is no correction.
    const Vec2 settled = At(me);
    // Starts at 4 because state 3 has been handled above. Had the replay kept the old recorded
    // places, these states would differ from them and raise the count of corrections.
    for (std::uint32_t id = 4; id < inputs.size(); ++id) {
        const Vec2 start = before[id - 3];
        me.OnReceiveState(*ServerState(id, start.x, start.y));
        EXPECT_EQ(me.Corrections(), 1u) << "input " << id;
    }
    // A count of 8 covers every input, so the position to match is where the avatar stands now.
    me.OnReceiveState(*ServerState(8, settled.x, settled.y));
    EXPECT_EQ(me.Corrections(), 1u) << "all confirmed where the replay ended";
    EXPECT_EQ(At(me), settled);
}

TEST_F(PredictionTest, PredictionIdsRunOnAcrossTheWrapOfTheSendSequence) {
    constexpr std::uint32_t kSteps = 70000;  // the world's send sequence wraps at 65536
    for (std::uint32_t step = 0; step < kSteps; ++step) {
        // Left and right alternate, so the avatar stays near the origin however many steps are
        // run.
        ASSERT_TRUE(LocalStep(me, step % 2 ? kRight : Vec2{-1, 0})) << "step " << step;
        const Vec2 at = At(me);
        // Confirming each input at once keeps the window from filling up after 25 steps and leaves
        // one input in each message.
        me.OnReceiveState(*ServerState(me.ClientPredictionID(), at.x, at.y));
    }
    EXPECT_EQ(me.ClientPredictionID(), kSteps);
    EXPECT_EQ(me.LastReceivedClientPredictionID, kSteps);
    ASSERT_EQ(sink.messages.size(), kSteps);
    // With one message per step, the index of a message equals the id of its input. The ids around
    // 65536 show that the count goes on from 65535 to 65536 instead of returning to 0.
    for (std::uint32_t id : {65534u, 65535u, 65536u, 65537u, kSteps - 1}) {
        EXPECT_EQ(sink.messages[id].start, id);
        EXPECT_EQ(sink.messages[id].inputs.size(), 1u);
    }
    EXPECT_EQ(me.IgnoredStates(), 0u);
}

// The world's fixed step while the avatar takes no input: only what the
// server has not confirmed goes out again, so a lost last message before
// the player stops is made good.
TEST_F(PredictionTest, UnconfirmedInputsAreResentWhileNoInputIsTaken) {
    struct Case {
        std::string name;
        // Plain function pointers, so the lambdas below cannot capture and are handed the avatar
        // and the vent as arguments.
        void (*hold)(match::PlayerController&, engine::Node& vent);
        void (*release)(match::PlayerController&, engine::Node& vent);
    };
    const std::vector<Case> cases{
        {"stick at rest", [](auto&, auto&) {}, [](auto&, auto&) {}},
        {"input disabled", [](auto& a, auto&) { a.DisableInput(); },
         [](auto& a, auto&) { a.EnableInput(); }},
        {"venting", [](auto& a, auto& vent) { a.EnterVent(vent); },
         [](auto& a, auto& vent) { a.ExitVent(vent); }},
    };
    engine::Node& vent = *app.GetEngine().CreateNode("Vent1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one avatar and its count runs on: they begin at 0, 3 and 6.
        const std::uint32_t first = me.ClientPredictionID();
        for (int step = 0; step < 3; ++step)
            ASSERT_TRUE(LocalStep(me, kRight));
        c.hold(me, vent);
        sink.messages.clear();
        // Read after the hold, so that a change of place made by the hold itself is not taken for
        // walking.
        const Vec2 held = At(me);
        // Except in the resting case the stick is pushed right, so it is the hold that must keep
        // the input from being taken.
        for (int step = 0; step < 4; ++step)
            EXPECT_FALSE(LocalStep(me, c.name == "stick at rest" ? kRest : kRight));
        ASSERT_EQ(sink.messages.size(), 4u);
        for (const SentInputs& sent : sink.messages) {
            EXPECT_EQ(sent.start, first);
            EXPECT_EQ(sent.inputs, (std::vector<Vec2>(3, kRight)));
        }
        EXPECT_EQ(me.ClientPredictionID(), first + 3);
        EXPECT_EQ(At(me), held);

        me.OnReceiveState(*ServerState(first + 3, held.x, held.y));
        sink.messages.clear();
        LocalStep(me, kRest);
        EXPECT_TRUE(sink.messages.empty()) << "nothing is left to confirm";
        c.release(me, vent);
        // Puts the avatar back at the origin and has the server agree for the same count, so the
        // next case starts from a shared position.
        me.SetSpawnPosition({0, 0});
        me.OnReceiveState(*ServerState(first + 3, 0, 0));
    }
}

TEST_F(PredictionTest, StatesNamingInputsNeverSentOrNoPositionAreIgnored) {
    for (int step = 0; step < 30; ++step) {
        LocalStep(me, kRight);
        const Vec2 at = At(me);
        // The last step is left unconfirmed, so 29 is the last confirmed count and 30 the highest
        // one that can still be named.
        if (step < 29)
            me.OnReceiveState(*ServerState(me.ClientPredictionID(), at.x, at.y));
    }
    // 30 inputs applied, 29 confirmed.
    const Vec2 at = At(me);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::uint32_t predictionID;
        double x;
        double y;
    };
    // The first three rows fail by their count alone. The others use the valid count 30, so only
    // the position can be the reason; 1e300 is finite as a double but does not fit a float.
    const std::vector<Case> cases{
        {"a count past the inputs sent", 31, 0, 0},
        {"a count far past them", 0xFFFFFFF0u, 0, 0},
        {"older than the window", 2, 0, 0},
        {"x not a number", 30, nan, at.y},
        {"y infinite", 30, at.x, inf},
        {"beyond a float", 30, 1e300, at.y},
    };
    std::uint64_t ignored = me.IgnoredStates();
    for (const Case& c : cases) {
        me.OnReceiveState(*ServerState(c.predictionID, c.x, c.y));
        EXPECT_EQ(me.IgnoredStates(), ++ignored) << c.name;
        EXPECT_EQ(me.LastReceivedClientPredictionID, 29u) << c.name;
        EXPECT_EQ(At(me), at) << c.name;
    }
}

TEST_F(PredictionTest, TheStickIsShapedAndTheBodyFacesTheWalk) {
    struct Case {
        Vec2 stick;
        Vec2 sent;
        float facing;  // sign of the body sprite's x scale afterwards
    };
    // The order matters: straight down has no sideways part, so its facing of -1 is left over from
    // the row before. The last row shows that a stick just short of full on one axis is not
    // slowed.
    const std::vector<Case> cases{
        {{1, 1}, {0.7f, 0.7f}, 1},                                // a full diagonal is slowed
        {{-1, 1}, {-0.7f, 0.7f}, -1},    {{0, -1}, {0, -1}, -1},  // straight down keeps the facing
        {{0.5f, 0.2f}, {0.5f, 0.2f}, 1},  // a partial push is taken as it is
        {{-0.99f, 1}, {-0.99f, 1}, -1},
    };
    engine::Node& sprite = *me.GetNode().Child(0);
    for (const Case& c : cases) {
        sink.messages.clear();
        LocalStep(me, c.stick);
        ASSERT_FALSE(sink.messages.empty());
        EXPECT_EQ(sink.messages.back().inputs.back(), c.sent);
        EXPECT_EQ(std::copysign(1.0f, sprite.LocalScale().x), c.facing);
        // Turning only flips the sign of the scale; the sprite must keep its size.
        EXPECT_EQ(std::fabs(sprite.LocalScale().x), 1.0f);
        const Vec2 at = At(me);
        me.OnReceiveState(*ServerState(me.ClientPredictionID(), at.x, at.y));
    }
}

}  // namespace
}  // namespace vexor

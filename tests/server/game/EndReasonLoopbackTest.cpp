/*
 * Whole matches are played over loopback UDP, one for each way a game can end in the table below.
 * SetUp fills a room, finds out who the Vexor is and waits out the opening cooldowns; a case's
 * script then drives the clients through the fixture's helpers. AwaitEnd gathers those still
 * connected, and the two tests check what they hear at the end and after it. The helpers record
 * kills and disconnects, and later steps rely on those lists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "LoopbackFixture.h"
#include "server/game/EndRules.h"

namespace vexor::server::game::testing {
namespace {

// One four-player match (one Vexor, three Agents) over loopback UDP, played
// by protocol-level clients from the join to the end.
class EndReasonLoopback;

struct EndCase {
    const char* name;
    // Plays the match up to the action that should end it. The tests do the waiting for the end
    // themselves.
    std::function<void(EndReasonLoopback&)> play;
    Side winner;
    EndReason reason;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndReasonLoopback : public GameServerLoopback, public ::testing::WithParamInterface<EndCase> {
  protected:
    void SetUp() override {
        GameServerLoopback::SetUp();
        players = FullRoom("ROOM01");
        ASSERT_TRUE(server->QueryRoom("ROOM01")->started);
        for (auto* p : players) {
            auto starts = p->All<UDPPackets::GameStart>(Endpoint::GameStart);
            ASSERT_EQ(starts.size(), 1u);
            // The start names the Vexors to a Vexor only, so a list that is not empty tells which
            // client has the role.
            if (starts[0]->Vexors() && starts[0]->Vexors()->size() > 0) {
                vexor = p;
            } else {
                agents.push_back(p);
            }
        }
        ASSERT_TRUE(vexor);
        ASSERT_EQ(agents.size(), 3u);
        Run(1.2);  // the opening kill and sabotage cooldown
    }

  public:
    using GameServerLoopback::Run;

    // Taken from the client's own join answer; at() throws if there is none yet.
    static uint8_t Number(const TestClient* c) {
        return c->All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch).at(0)->PlayerIndex();
    }

    void Kill(TestClient* victim) {
        // The first kill needs no wait, because SetUp has let the opening cooldown pass. Later
        // ones wait out the full cooldown and 0.2 seconds more.
        if (kills++ > 0)
            Run(TestProfile().settings.KillCooldownTime + 0.2);
        // Counted before sending, so that acks of earlier kills do not end the wait below. Half a
        // second is the limit, and the wait stops once a new ack arrives.
        int acks = vexor->CountOf(Endpoint::KillPlayerAck);
        flatbuffers::FlatBufferBuilder b;
        b.Finish(UDPPackets::CreateKillPlayer(b, Number(victim)));
        vexor->Send(Endpoint::KillPlayer, b);
        Run(0.5, [&] { return vexor->CountOf(Endpoint::KillPlayerAck) > acks; });
        ASSERT_EQ(vexor->CountOf(Endpoint::KillPlayerAck), acks + 1) << "the kill was taken";
        // Reached only when the kill was acknowledged; the assertion above returns otherwise.
        // Living() depends on this list.
        dead.push_back(victim);
    }

    // Does not wait for an answer; VoteOut() waits for the voting that follows.
    void Report(TestClient* reporter, TestClient* body) {
        flatbuffers::FlatBufferBuilder b;
        b.Finish(UDPPackets::CreateReportBody(b, Number(body)));
        reporter->Send(Endpoint::ReportBody, b);
    }

    // Every living player votes for `target` once voting opens.
    void VoteOut(TestClient* target) {
        auto living = Living();
        // The discussion has to pass before votes count, so this waits until each living player
        // was told that voting began, with one second to spare.
        Run(TestProfile().timings.discussionSeconds + 1, [&] {
            return std::all_of(living.begin(), living.end(),
                               [](auto* p) { return p->CountOf(Endpoint::StartVoting) > 0; });
        });
        for (auto* p : living) {
            // Exactly one, so a script can hold a single meeting per match with this helper.
            ASSERT_EQ(p->CountOf(Endpoint::StartVoting), 1);
            flatbuffers::FlatBufferBuilder b;
            // The target votes too, even against itself: after one kill, the Vexor and two Agents
            // all name the Vexor.
            b.Finish(
                UDPPackets::CreateRegisterVote(b, Number(p), static_cast<int8_t>(Number(target))));
            p->Send(Endpoint::RegisterVote, b);
        }
    }

    // Opens and closes each row of the Agent's task list once per step, as
    // the client's panels do; the task objects are all within reach of spawn.
    void FinishTasks(TestClient* agent) {
        auto start = agent->All<UDPPackets::GameStart>(Endpoint::GameStart).at(0);
        ASSERT_TRUE(start->Tasks() && start->SubTasksSet());
        ASSERT_EQ(start->Tasks()->size(), start->SubTasksSet()->size());
        for (flatbuffers::uoffset_t row = 0; row < start->Tasks()->size(); ++row) {
            // Task numbers count from 1 and the catalogue from 0, so task 1 is at(0). The number
            // of steps depends on the set of subtasks chosen for the row.
            const auto& task =
                catalogue.tasks.at(static_cast<std::size_t>(start->Tasks()->Get(row) - 1));
            int steps = task.StepCount(static_cast<std::size_t>(start->SubTasksSet()->Get(row)));
            for (int step = 0; step < steps; ++step) {
                int acks = agent->CountOf(Endpoint::TaskStart);
                flatbuffers::FlatBufferBuilder open;
                // The request carries the row in the player's list, not the task's catalogue
                // number.
                open.Finish(UDPPackets::CreateTaskStart(open, static_cast<int8_t>(row)));
                agent->Send(Endpoint::TaskStart, open);
                Run(0.5, [&] { return agent->CountOf(Endpoint::TaskStart) > acks; });
                auto answers = agent->All<UDPPackets::TaskStartAck>(Endpoint::TaskStart);
                // The answer comes back under the same kind as the request. Exactly one more than
                // before shows that this opening, and not an earlier one, was answered.
                ASSERT_EQ(answers.size(), static_cast<std::size_t>(acks + 1));
                ASSERT_TRUE(answers.back()->Success()) << "row " << row << " step " << step;
                flatbuffers::FlatBufferBuilder close;
                close.Finish(UDPPackets::CreateTaskEnd(close, static_cast<int8_t>(row)));
                agent->Send(Endpoint::TaskEnd, close);
            }
        }
    }

    void Sabotage(int8_t id) {
        flatbuffers::FlatBufferBuilder b;
        b.Finish(UDPPackets::CreateSabotage(b, id));
        vexor->Send(Endpoint::Sabotage, b);
    }

    void Disconnect(TestClient* c) {
        c->net.Disconnect();
        // Keeps AwaitEnd() from waiting for a message that this client can no longer receive.
        gone.push_back(c);
    }

    // Lets a script show in the middle of a match that the end has not come too early.
    bool AnyEnded() const {
        return std::any_of(players.begin(), players.end(),
                           [](auto* p) { return p->CountOf(Endpoint::GameEnd) > 0; });
    }

    // The players still connected, once each of them heard the end.
    std::vector<TestClient*> AwaitEnd() {
        // Killed players stay in this list: they are still connected and must hear the end as
        // well.
        std::vector<TestClient*> present;
        for (auto* p : players) {
            if (std::find(gone.begin(), gone.end(), p) == gone.end())
                present.push_back(p);
        }
        // Three seconds at most. Running out of time is not an error here; the tests check the
        // messages of those returned.
        Run(3, [&] {
            return std::all_of(present.begin(), present.end(),
                               [](auto* p) { return p->CountOf(Endpoint::GameEnd) > 0; });
        });
        return present;
    }

    std::vector<TestClient*> Living() const {
        std::vector<TestClient*> living;
        for (auto* p : players) {
            // Goes by the kills alone, so a player who disconnected still counts as living and
            // VoteOut() would wait for it.
            if (std::find(dead.begin(), dead.end(), p) == dead.end())
                living.push_back(p);
        }
        return living;
    }

    std::vector<TestClient*> players;
    std::vector<TestClient*> agents;
    std::vector<TestClient*> dead;
    std::vector<TestClient*> gone;
    TestClient* vexor = nullptr;
    int kills = 0;
};

TEST_P(EndReasonLoopback, EveryoneStillThereHearsTheEnd) {
    const auto& c = GetParam();
    c.play(*this);
    auto present = AwaitEnd();
    for (auto* p : present) {
        auto ends = p->All<UDPPackets::GameEnd>(Endpoint::GameEnd);
        ASSERT_EQ(ends.size(), 1u) << "player " << int(Number(p));
        EXPECT_EQ(ends[0]->Winner(), static_cast<uint8_t>(c.winner)) << "player " << int(Number(p));
        EXPECT_EQ(ends[0]->Reason(), static_cast<uint8_t>(c.reason)) << "player " << int(Number(p));
        ASSERT_TRUE(ends[0]->Vexors());
        // The end reveals the Vexor to the Agents too, and still names it when its own disconnect
        // ended the match.
        EXPECT_EQ(std::vector<uint8_t>(ends[0]->Vexors()->begin(), ends[0]->Vexors()->end()),
                  std::vector<uint8_t>{Number(vexor)})
            << "player " << int(Number(p));
    }
}

// The end screen lists who is still there: a leave during the grace period
// before the room closes reaches the others like any leave.
TEST_P(EndReasonLoopback, ALeaveAfterTheEndIsHeard) {
    GetParam().play(*this);
    auto present = AwaitEnd();
    // One has to leave and at least one other has to hear it.
    ASSERT_GE(present.size(), 2u);
    auto* leaver = present.back();
    present.pop_back();
    // A script may already have made someone disconnect, so a new message is recognised by the
    // count going up and not by its being there.
    std::vector<int> before;
    for (auto* p : present)
        before.push_back(p->CountOf(Endpoint::PlayerDisconnect));
    Disconnect(leaver);
    auto heard = [&] {
        for (std::size_t i = 0; i < present.size(); ++i) {
            if (present[i]->CountOf(Endpoint::PlayerDisconnect) <= before[i])
                return false;
        }
        return true;
    };
    Run(0.4, heard);
    // Run() also returns when its time is up, so the condition is checked once more.
    ASSERT_TRUE(heard());
    for (auto* p : present) {
        auto leaves = p->All<UDPPackets::PlayerDisconnect>(Endpoint::PlayerDisconnect);
        // The latest message is the one about this leaver; earlier ones may be about players the
        // script disconnected.
        EXPECT_EQ(leaves.back()->Number(), Number(leaver)) << "player " << int(Number(p));
    }
}

// The scripts start from one Vexor against three Agents. The Vexors win by numbers once they are
// even: one kill leaves one against two and the game goes on, a second kill or a disconnect makes
// it one against one. Ejecting or losing the only Vexor gives the game to the Agents.
const EndCase kEnds[] = {
    {"VexorEjectedAfterAReport",
     [](EndReasonLoopback& m) {
         m.Kill(m.agents[0]);
         m.Report(m.agents[1], m.agents[0]);
         m.VoteOut(m.vexor);
     },
     Side::Agents, EndReason::Ejection},
    {"AllTaskStepsDone",
     [](EndReasonLoopback& m) {
         for (auto* agent : m.agents) {
             // Checked before each Agent's list, so the tasks of one or two Agents must not be
             // enough; the third list ends the match.
             EXPECT_FALSE(m.AnyEnded());
             m.FinishTasks(agent);
         }
     },
     Side::Agents, EndReason::TasksDone},
    {"KillsLeaveVexorsEven",
     [](EndReasonLoopback& m) {
         m.Kill(m.agents[0]);
         // Gives a wrong end time to arrive before the next line looks for it.
         m.Run(0.3);
         EXPECT_FALSE(m.AnyEnded());
         m.Kill(m.agents[1]);
     },
     Side::Vexors, EndReason::TooManyDead},
    {"LastVexorDisconnects", [](EndReasonLoopback& m) { m.Disconnect(m.vexor); }, Side::Agents,
     EndReason::VexorLeft},
    {"AgentDisconnectLeavesVexorsEven",
     [](EndReasonLoopback& m) {
         m.Kill(m.agents[0]);
         m.Disconnect(m.agents[1]);
     },
     Side::Vexors, EndReason::AgentLeft},
    {"EnergyCountdownRunsOut",
     [](EndReasonLoopback& m) {
         m.Sabotage(2);
         // Stops one second short of the countdown. The three seconds in AwaitEnd() then carry the
         // match past thirty.
         m.Run(29);
         EXPECT_FALSE(m.AnyEnded()) << "the countdown is thirty seconds";
     },
     Side::Vexors, EndReason::Sabotaged},
};

// Each case runs through both tests above. Its name becomes part of the test's name, so it must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Ends, EndReasonLoopback, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexor::server::game::testing

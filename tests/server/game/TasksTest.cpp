/*
 * Plays the task rules of a running match through the room harness: which tasks are dealt, when a
 * step may be opened or finished, and who hears of it. The fixture starts a match, picks the vexor
 * and two agents, and keeps the first agent's game-start message, because task requests name a row
 * of that message's list and not a task id. The tests send start and end requests, check the
 * verdict of each, and compare the messages received with the match's own counters.
 */
#include <gtest/gtest.h>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

class Tasks : public ::testing::Test {
  protected:
    void SetUp() override {
        h.StartGame(4);
        vexor = h.FirstVexor();
        agent = h.Agents()[0];
        other = h.Agents()[1];
        auto starts = h.Received<out::GameStart>(agent);
        // Checked before starts[0] is read; a fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_EQ(starts.size(), 1u);
        start = starts[0];
    }

    // Row of the long task (catalogue position 2) in the agent's list.
    int LongRow() const {
        for (std::size_t i = 0; i < start.Tasks.size(); ++i) {
            if (start.Tasks[i] == 2)
                return static_cast<int>(i);
        }
        // The caller must rule out -1 before it uses the row as an index.
        return -1;
    }

    RoomHarness h;
    uint8_t vexor = 0, agent = 0, other = 0;
    out::GameStart start;
};

TEST_F(Tasks, GameStartDealsEveryAssignableTaskOnceWithAValidSet) {
    ASSERT_EQ(start.Tasks.size(), 3u) << "only three tasks can be assigned";
    ASSERT_EQ(start.SubTasksSet.size(), start.Tasks.size());
    std::vector<int8_t> sorted = start.Tasks;
    // Sorting leaves the dealing order open while a missing or doubled task still fails the
    // comparison.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int8_t>{1, 2, 5}));
    for (std::size_t i = 0; i < start.Tasks.size(); ++i) {
        // Task numbers count from 1 and the catalogue from 0, so task 5 reads tasks[4].
        auto sets = h.catalogue.tasks[static_cast<std::size_t>(start.Tasks[i] - 1)].stepSets.size();
        EXPECT_LT(static_cast<std::size_t>(start.SubTasksSet[i]), sets);
    }
    EXPECT_EQ(h.Received<out::GameStart>(vexor)[0].TotalTasks, start.TotalTasks);
    EXPECT_EQ(h.Received<out::GameStart>(vexor)[0].Tasks.size(), 3u) << "fake tasks";
    EXPECT_EQ(start.TotalTasks, h.room.CurrentMatch()->Tasks().TotalTasks());
}

TEST_F(Tasks, LongTaskReportsEachStepToItsOwnerAndCountsForEveryone) {
    int row = LongRow();
    ASSERT_GE(row, 0);
    int set = start.SubTasksSet[static_cast<std::size_t>(row)];
    // The set that was dealt decides how many ends finish the task: 3 for set 0, otherwise 2, the
    // main step included.
    int steps = set == 0 ? 3 : 2;
    EXPECT_EQ(h.Send(agent, in::TaskEnd{static_cast<int8_t>(row)}), Verdict::Refused)
        << "the panel was never opened";
    // With 3 steps k runs over -1, 0 and 1, so the body runs once per step. Each step needs a
    // start of its own before its end.
    for (int k = -1; k < steps - 1; ++k) {
        ASSERT_EQ(h.Send(agent, in::TaskStart{static_cast<int8_t>(row)}), Verdict::Accepted);
        ASSERT_EQ(h.Send(agent, in::TaskEnd{static_cast<int8_t>(row)}), Verdict::Accepted);
    }
    auto mine = h.Received<out::TaskCompleteStatus>(agent);
    auto theirs = h.Received<out::TaskCompleteStatus>(other);
    ASSERT_EQ(mine.size(), static_cast<std::size_t>(steps));
    ASSERT_EQ(theirs.size(), mine.size());
    for (int i = 0; i < steps; ++i) {
        EXPECT_EQ(mine[i].CompletedTaskID, 2);
        EXPECT_EQ(mine[i].SubTaskID, i - 1) << "-1 for the main step, then the step index";
        EXPECT_EQ(mine[i].TasksDone, i + 1);
        // Another player's copy carries task id 0 but the same running total.
        EXPECT_EQ(theirs[i].CompletedTaskID, 0);
        EXPECT_EQ(theirs[i].TasksDone, i + 1);
    }
    EXPECT_EQ(h.Send(agent, in::TaskStart{static_cast<int8_t>(row)}), Verdict::Refused) << "done";
    EXPECT_FALSE(h.Received<out::TaskStartAck>(agent).back().Success);
}

TEST_F(Tasks, DistanceVexorsAndRangeChecks) {
    h.WalkTo(agent, {5, 5});
    EXPECT_EQ(h.Send(agent, in::TaskStart{0}), Verdict::Refused) << "away from the object";
    EXPECT_FALSE(h.Received<out::TaskStartAck>(agent).back().Success);
    EXPECT_EQ(h.Send(vexor, in::TaskStart{0}), Verdict::Refused);
    EXPECT_EQ(h.Send(vexor, in::TaskEnd{0}), Verdict::Refused);
    EXPECT_EQ(h.room.CurrentMatch()->Tasks().TasksDone(), 0) << "fake tasks change nothing";
    // Row 4 and row -1 lie outside the three rows dealt, which is judged Hostile; the requests
    // above name a real row and are only Refused.
    EXPECT_EQ(h.Send(agent, in::TaskStart{4}), Verdict::Hostile);
    EXPECT_EQ(h.Send(agent, in::TaskEnd{-1}), Verdict::Hostile);
}

// The client strikes a step off when it sends the end, so a panel solved as
// a meeting began must still count; panels left open close with the meeting.
TEST_F(Tasks, APanelSolvedAsAMeetingBeginsStillCounts) {
    ASSERT_EQ(h.Send(agent, in::TaskStart{0}), Verdict::Accepted);
    // This panel is never finished before the meeting, so its late end below shows that it was
    // closed.
    ASSERT_EQ(h.Send(other, in::TaskStart{0}), Verdict::Accepted);
    ASSERT_EQ(h.Send(vexor, in::EmergencyMeeting{}), Verdict::Accepted);
    EXPECT_EQ(h.Send(agent, in::TaskEnd{0}), Verdict::Accepted);
    auto mine = h.Received<out::TaskCompleteStatus>(agent);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].CompletedTaskID,
              h.catalogue.tasks[static_cast<std::size_t>(start.Tasks[0] - 1)].id);
    EXPECT_EQ(h.Send(agent, in::TaskStart{1}), Verdict::Refused) << "no new panel in a meeting";

    const auto& t = TestProfile().timings;
    h.Advance(t.discussionSeconds + t.votingSeconds + t.meetingScreenSeconds + 0.2);
    ASSERT_EQ(h.room.State(), RoomState::Playing);
    EXPECT_EQ(h.Send(other, in::TaskEnd{0}), Verdict::Refused) << "its panel closed";
    EXPECT_EQ(h.room.CurrentMatch()->Tasks().TasksDone(), 1);
}

TEST_F(Tasks, DepartedAgentsStepsCountAsDone) {
    int before = h.room.CurrentMatch()->Tasks().TasksDone();
    h.Leave(other);
    auto gone = h.Received<out::PlayerDisconnect>(agent);
    ASSERT_EQ(gone.size(), 1u);
    // The departed agent had finished nothing, so the rise comes from its open steps alone.
    EXPECT_GT(gone[0].TasksDone, before);
    EXPECT_EQ(gone[0].TasksDone, h.room.CurrentMatch()->Tasks().TasksDone());
    EXPECT_FALSE(gone[0].Vexor);
}

}  // namespace
}  // namespace vexor::server::game::testing

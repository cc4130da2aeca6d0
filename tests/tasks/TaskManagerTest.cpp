/*
 * Runs the task manager against a scene with a recording sink: Assign plays the server's game
 * start, Use the player's use of an object, and Status the server's confirmation. The tests
 * compare what was sent, what the task list shows, which objects are open and which panel is
 * current. Three kinds of number are in play: the object ID, the catalogue's task ID and the row
 * in the player's list. Later tests cover meetings, sabotage repairs, object outlines and a panel
 * that no longer exists.
 */
#include <gtest/gtest.h>

#include "TaskScene.h"
#include "core/EventNames.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tasks/FixThePipesTask.h"
#include "tasks/GameTask.h"
#include "tasks/TasksUI.h"

namespace vexor::tasks::testing {
namespace {

// Dereferences both lookups unchecked, so the scene must have the list in place. The reference is
// good as long as that scene lives.
const TasksUI& List(const TaskScene& scene) {
    return *scene.world->GetEngine().Find("TasksCanvas/TasksUI")->GetComponent<TasksUI>();
}

// Collects the events a test listens to. The casts are unchecked, so register each handler just
// for the event whose data it expects, and remove it before this object goes out of scope.
struct Heard {
    std::vector<int> offIds;
    std::vector<int> updated;
    void Off(const core::EventDataPtr& data) {
        offIds.push_back(static_cast<const core::EventSensorTriggeredData&>(*data).id);
    }
    void Updated(const core::EventDataPtr& data) {
        updated.push_back(static_cast<const core::EventDataInt&>(*data).value);
    }
};

TEST(TaskManagerTest, CrewAssignmentFillsTheListAndOffersOnlyItsObjects) {
    TaskScene scene;
    // Set index 5 does not exist for task 2, which checks the fallback to the last set.
    scene.Assign({{1, 2}, {0, 5}, 20, {}});
    const TasksUI& list = List(scene);
    EXPECT_TRUE(list.GetNode().ActiveSelf());
    EXPECT_EQ(list.GetParts().title.Get()->text, "YOUR TASKS");
    EXPECT_EQ(list.RowText(0), "Fix the pipes");
    // A set index past the last set takes the last one.
    EXPECT_EQ(list.RowText(1), "Reroute power [0/3]");
    EXPECT_TRUE(scene.manager->IsOpenTaskObject(11));
    EXPECT_TRUE(scene.manager->IsOpenTaskObject(12));
    EXPECT_FALSE(scene.manager->IsOpenTaskObject(13));
    EXPECT_FALSE(scene.manager->IsOpenTaskObject(21));  // a later step
    EXPECT_EQ(scene.manager->RoomName(), "Lobby");

    scene.Use(12);
    scene.Use(11);
    // Starts carry the row in the player's list: object 12 is row 1 and object 11 is row 0, in the
    // order they were used.
    EXPECT_EQ(scene.sink.TaskIds(GameUDPEndpoints::TaskStart), (std::vector<int>{1, 0}));
}

TEST(TaskManagerTest, AVexorSeesFakeTasksItCannotPressOrStart) {
    TaskScene scene;
    // The last list names the Vexors, and the local player is in it.
    scene.Assign({{1, 3}, {0, 0}, 20, {1}});
    const TasksUI& list = List(scene);
    EXPECT_EQ(list.GetParts().title.Get()->text, "FAKE TASKS");
    EXPECT_FALSE(list.GetParts().rows[0].toggle.Get()->interactable);
    // Fake tasks are listed but do not count as work: GetTasksList(false) returns their objects
    // and GetTasksList(true) is empty.
    EXPECT_TRUE(scene.manager->NoTasksRemaining());
    EXPECT_FALSE(scene.manager->IsOpenTaskObject(11));
    EXPECT_EQ(scene.manager->GetTasksList(false), (std::vector<int>{11, 13}));
    EXPECT_TRUE(scene.manager->GetTasksList(true).empty());
    // Goes straight to the manager, past the object check, to show that the start is withheld
    // there too.
    scene.manager->SendStartTask(11);
    // A status naming a Vexor's fake task moves only the bar.
    scene.Status(3, 1, -1);
    EXPECT_TRUE(scene.sink.TaskIds(GameUDPEndpoints::TaskStart).empty());
    EXPECT_FALSE(list.RowTicked(0));
    // 3 of 20 is 15%: the bar shows the whole crew's progress, so it moves even when the row does
    // not.
    EXPECT_EQ(list.GetParts().percentage.Get()->text, "15%");
}

TEST(TaskManagerTest, ALongTaskWalksItsStepsAndIsTickedAtTheEnd) {
    TaskScene scene;
    scene.Assign({{2}, {0}, 3, {}});
    Heard heard;
    auto* bus = core::EventManager::i();
    bus->Listen<&Heard::Off>(core::EventNames::SensorTriggerOff, &heard);
    bus->Listen<&Heard::Updated>(core::EventNames::TaskUpdated, &heard);
    const TasksUI& list = List(scene);

    // The arguments are the completed count, the task ID and the step. Step -1 is the task's own
    // object, 12; steps 0 and 1 are the objects 21 and 22 that follow.
    scene.Status(1, 2, -1);
    EXPECT_EQ(list.RowText(0), "Power: Armory [1/3]");
    EXPECT_TRUE(scene.manager->IsOpenTaskObject(21));
    EXPECT_FALSE(scene.manager->IsOpenTaskObject(12));
    // 1 of 3 is 33.3, cut to 33.
    EXPECT_EQ(list.GetParts().percentage.Get()->text, "33%");
    scene.Status(2, 2, 0);
    EXPECT_EQ(list.RowText(0), "Power: Coolant [2/3]");
    // The object of a step leads back to the task that owns it.
    EXPECT_EQ(scene.manager->GetTaskId(22), 2);
    scene.Status(3, 2, 1);
    // With no step left the row shows the task's own name again.
    EXPECT_EQ(list.RowText(0), "Reroute power [3/3]");
    EXPECT_TRUE(list.RowTicked(0));
    EXPECT_TRUE(scene.manager->NoTasksRemaining());
    // Each status tells the use button to forget the object just done.
    EXPECT_EQ(heard.offIds, (std::vector<int>{12, 21, 22}));
    EXPECT_EQ(heard.updated, (std::vector<int>{2, 2, 2}));
    // The bus was given the address of a local, so both listeners are removed before it goes out
    // of scope.
    bus->RemoveListener<&Heard::Off>(core::EventNames::SensorTriggerOff, &heard);
    bus->RemoveListener<&Heard::Updated>(core::EventNames::TaskUpdated, &heard);
}

// Statuses the server repeats, sends out of order or for tasks not assigned
// leave the list where the newest step put it.
TEST(TaskManagerTest, RepeatedStaleOrUnknownStatusesOnlyMoveTheBar) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> statuses;  // (CompletedTaskID, SubTaskID)
        std::string row;
        bool ticked;
        std::vector<int> open;
        std::size_t applied;  // statuses announced as task updates
    };
    // In the second row the jump to step 1 finishes the task, so the late step 0 changes nothing
    // and two updates are announced. In the third, the statuses after the end are ignored, which
    // leaves three out of five.
    const std::vector<Case> cases = {
        {"repeated main step", {{2, -1}, {2, -1}}, "Power: Armory [1/3]", false, {21}, 1},
        {"step 1 before step 0", {{2, -1}, {2, 1}, {2, 0}}, "Reroute power [3/3]", true, {}, 2},
        {"after the end",
         {{2, -1}, {2, 0}, {2, 1}, {2, 1}, {2, -1}},
         "Reroute power [3/3]",
         true,
         {},
         3},
        {"unassigned task", {{3, -1}}, "Reroute power [0/3]", false, {12}, 0},
        {"task outside the catalogue", {{99, -1}, {-5, 0}}, "Reroute power [0/3]", false, {12}, 0},
        {"step past the set", {{2, 7}, {2, -4}}, "Reroute power [0/3]", false, {12}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so no progress carries over.
        TaskScene scene;
        scene.Assign({{2}, {0}, 10, {}});
        Heard heard;
        core::EventManager::i()->Listen<&Heard::Updated>(core::EventNames::TaskUpdated, &heard);
        // Counts each status, even a rejected one, because the bar follows the server's total:
        // five statuses out of 10 show 50% although three were applied.
        int done = 0;
        for (const auto& [task, step] : c.statuses)
            scene.Status(++done, task, step);
        core::EventManager::i()->RemoveListener<&Heard::Updated>(core::EventNames::TaskUpdated,
                                                                 &heard);
        EXPECT_EQ(heard.updated.size(), c.applied);
        EXPECT_EQ(List(scene).RowText(0), c.row);
        EXPECT_EQ(List(scene).RowTicked(0), c.ticked);
        EXPECT_EQ(scene.manager->GetTasksList(true), c.open);
        EXPECT_EQ(List(scene).GetParts().percentage.Get()->text, std::to_string(done * 10) + "%");
    }
}

TEST(TaskManagerTest, ProgressIsTruncatedAndScalesTheBar) {
    TaskScene scene;
    scene.Assign({{1}, {0}, 20, {}});
    // 7 of 20 is exactly 35%. As the figure is cut and not rounded, a product that came out just
    // under 35 would show as 34.
    scene.manager->UpdateTaskCompleteStatus(7);
    // Gives the bar time to reach its new scale.
    scene.app.Run(1);
    const TasksUI& list = List(scene);
    EXPECT_EQ(list.GetParts().percentage.Get()->text, "35%");
    EXPECT_NEAR(list.GetParts().progressBar.Get()->LocalScale().x, 0.35f, 1e-4f);
}

TEST(TaskManagerTest, SolvingThePanelSendsTheEndAndTheStatusClosesIt) {
    TaskScene scene;
    // Task 1 is put in the second row on purpose: the end message must carry row 1, while the
    // status below names task ID 1.
    scene.Assign({{3, 1}, {0, 0}, 4, {}});
    scene.Use(11);
    GameTask* panel = scene.manager->GetGameTask(11);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->GetNode().ActiveSelf());
    scene.manager->TaskCompleted(11);
    EXPECT_EQ(scene.sink.TaskIds(GameUDPEndpoints::TaskEnd), (std::vector<int>{1}));
    // The object closes as soon as the panel reports, before the server answers, which also stops
    // the second report below.
    EXPECT_FALSE(scene.manager->IsOpenTaskObject(11));
    scene.manager->TaskCompleted(11);  // a second report sends nothing more
    EXPECT_EQ(scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).size(), 1u);
    // The confirmation, not the report, closes the panel and ticks the row.
    scene.Status(1, 1, -1);
    scene.app.Run(1.2);
    EXPECT_FALSE(panel->GetNode().ActiveSelf());
    EXPECT_EQ(scene.manager->CurrentTaskID(), 0);
    EXPECT_TRUE(List(scene).RowTicked(1));
}

TEST(TaskManagerTest, AMeetingClosesTheOpenPanelAndALateStartAnswerOpensNothing) {
    TaskScene scene;
    scene.Assign({{1}, {0}, 4, {}});
    scene.Use(11);
    GameTask* panel = scene.manager->GetGameTask(11);
    ASSERT_TRUE(panel && panel->IsShown());
    // Closing also clears the current task, and that is why the late answer below finds nothing to
    // open.
    scene.manager->SetCurrentTaskActive(false);  // the meeting screen opens
    scene.app.Run(1.2);
    EXPECT_FALSE(panel->GetNode().ActiveSelf());
    EXPECT_EQ(scene.manager->CurrentTaskID(), 0);
    scene.manager->SetCurrentTaskActive(true);  // the start answer, delayed
    EXPECT_FALSE(panel->IsShown());
    // The object can be used again after the meeting.
    EXPECT_TRUE(scene.manager->IsOpenTaskObject(11));
    // The interrupted task was not lost: using its object again opens the panel as before.
    scene.Use(11);
    EXPECT_TRUE(panel->IsShown());
}

TEST(TaskManagerTest, ARepeatedStartAnswerKeepsThePuzzleBeingPlayed) {
    TaskScene scene;
    scene.Assign({{1}, {0}, 4, {}});
    scene.Use(11);
    auto* pipes = dynamic_cast<FixThePipesTask*>(scene.manager->GetGameTask(11));
    ASSERT_NE(pipes, nullptr);
    // Copies, so the comparison below is with the values from before the repeated answer and not
    // with the panel's live state.
    const auto path = pipes->Path();
    const auto current = pipes->Current();
    scene.manager->SetCurrentTaskActive(true);
    EXPECT_EQ(pipes->Path(), path);
    EXPECT_EQ(pipes->Current(), current);
}

TEST(TaskManagerTest, AStatusForAnEarlierTaskLeavesTheNextPanelOpen) {
    TaskScene scene;
    scene.Assign({{1, 3}, {0, 0}, 4, {}});
    scene.Use(11);
    scene.manager->TaskCompleted(11);
    // The standard catalogue gives objects 11 and 13 the same panel, so the current task ID is
    // what shows that the second task owns it now. Closing on any status would shut the new game.
    scene.Use(13);  // answered before the status of the first
    scene.Status(1, 1, -1);
    GameTask* panel = scene.manager->GetGameTask(13);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(scene.manager->CurrentTaskID(), 13);
}

TEST(TaskManagerTest, RepairPointsAreKnownAtLoadAndOutlinedWhileASabotageRuns) {
    TaskScene scene;
    // No assignment has been made: the manager gets object 14 and its task ID 4 from the catalogue
    // alone.
    EXPECT_EQ(scene.manager->GetTaskId(14), 4);
    // The repeated 4 yields one object, and 9, which gives no repair point, is passed over.
    scene.manager->AssignSabotageTasks(std::vector<std::int8_t>{4, 4, 9});
    EXPECT_EQ(scene.manager->GetSabTasksList(), (std::vector<int>{14}));
    EXPECT_TRUE(scene.manager->IsOpenSabotageFix(14));
    const auto objects = scene.manager->GetSabotageObjects();
    ASSERT_EQ(objects.size(), 1u);
    auto* sprite = objects[0]->Child(0)->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sprite->outlineThickness, 5);
    int solved = 0;
    // The callback receives the task ID, 4, and not the object ID that was reported.
    scene.manager->sabotage.repairSolved = [&](int task) { solved = task; };
    scene.manager->TaskCompleted(14);
    EXPECT_EQ(solved, 4);
    scene.manager->ClearSaboatgeTasks();
    EXPECT_TRUE(scene.manager->NoSabTasksRemaining());
    // The same sprite pointer is read again: ending the sabotage has to undo the outline on the
    // object itself.
    EXPECT_EQ(sprite->outlineThickness, 0);
}

}  // namespace
}  // namespace vexor::tasks::testing

namespace vexor::tasks::testing {
namespace {

// The outline is on the sprite of the object's first child, not on the object's own node.
engine::SpriteRenderer& Art(TaskScene& scene, int object) {
    return *scene.manager->GetTaskObject(object)->Child(0)->GetComponent<engine::SpriteRenderer>();
}

// Stands in for the player's sensor by sending its event directly. The ID is narrowed to eight
// bits, so use values up to 255.
void Sense(bool on, core::EntityType kind, int id, engine::Node* object) {
    core::EventManager::i()->Dispatch(
        on ? core::EventNames::SensorTriggerOn : core::EventNames::SensorTriggerOff,
        std::make_shared<core::EventSensorTriggeredData>(static_cast<std::uint8_t>(id), kind,
                                                         object));
}

TEST(TaskManagerTest, TheSensorOutlinesOpenTaskObjectsAndNamesTheirRoom) {
    TaskScene scene;
    scene.Assign({{3}, {0}, 4, {}});
    Sense(true, core::EntityType::TaskObject, 13, scene.manager->GetTaskObject(13));
    // The thickness has three meanings here: 1 while the sensor is on an open object, 5 for an
    // open object out of reach, and 0 for one with nothing to do.
    EXPECT_EQ(Art(scene, 13).outlineThickness, 1);
    EXPECT_EQ(scene.manager->RoomName(), "Armory");
    EXPECT_EQ(List(scene).GetParts().roomName.Get()->text, "Armory");
    Sense(false, core::EntityType::TaskObject, 13, scene.manager->GetTaskObject(13));
    EXPECT_EQ(Art(scene, 13).outlineThickness, 5);
    // Objects that are not the player's stay plain.
    Sense(true, core::EntityType::TaskObject, 11, scene.manager->GetTaskObject(11));
    // Task 3 is the only one assigned, so object 11 stays at 0 even with the sensor on it.
    EXPECT_EQ(Art(scene, 11).outlineThickness, 0);
    // Solving it takes the outline off at once.
    scene.Use(13);
    scene.manager->TaskCompleted(13);
    // No status has arrived yet: the local report is enough to take the outline away.
    EXPECT_EQ(Art(scene, 13).outlineThickness, 0);
    // A meeting's end puts the player back in the lobby.
    core::EventManager::i()->Dispatch(core::EventNames::ChatUIHidden);
    EXPECT_EQ(scene.manager->RoomName(), "Lobby");
}

TEST(TaskManagerTest, ARepairSomeoneElseConfirmedLeavesTheLocalPanelOpen) {
    TaskScene scene;
    scene.Assign({{1}, {0}, 4, {}});
    scene.manager->AssignSabotageTasks(std::vector<std::int8_t>{4});
    (void)scene.manager->GetSabotageObjects();
    scene.Use(11);
    flatbuffers::FlatBufferBuilder fbb;
    // The finished buffer belongs to the builder, and the acknowledgement is read in place, so the
    // builder must outlive the call below.
    fbb.Finish(UDPPackets::CreateSabotageTaskEndAck(fbb, 0, 4));
    scene.manager->UpdateSabotageTaskCompleteStatus(
        *flatbuffers::GetRoot<UDPPackets::SabotageTaskEndAck>(fbb.GetBufferPointer()));
    // The repair is for object 14 while the player is at object 11, so the answer must clear the
    // repair's outline and leave the other panel alone.
    EXPECT_TRUE(scene.manager->GetGameTask(11)->IsShown());
    EXPECT_EQ(scene.manager->CurrentTaskID(), 11);
    EXPECT_EQ(Art(scene, 14).outlineThickness, 0);
}

TEST(TaskManagerTest, ThePanelsCloseControlEndsTheCurrentTask) {
    TaskScene scene;
    scene.Assign({{1}, {0}, 4, {}});
    scene.Use(11);
    GameTask* panel = scene.manager->GetGameTask(11);
    engine::Node* close = panel->GetNode().Find("Popup/Close");
    ASSERT_NE(close, nullptr);
    // Uses the real button in the panel's tree, so the control's link to the manager is tested
    // along with the closing.
    ASSERT_TRUE(close->GetComponent<engine::Button>()->Click());
    scene.app.Run(1.2);
    EXPECT_FALSE(panel->GetNode().ActiveSelf());
    EXPECT_EQ(scene.manager->CurrentTaskID(), 0);
    // Closing is not solving: no end is sent and the object can be used again.
    EXPECT_TRUE(scene.manager->IsOpenTaskObject(11));  // still to do
    EXPECT_TRUE(scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).empty());
}

}  // namespace
}  // namespace vexor::tasks::testing

namespace vexor::tasks::testing {
namespace {

TEST(TaskManagerTest, ATaskWithoutAPanelIsNotLeftCurrent) {
    std::vector<TaskEntry> entries = StandardTasks();
    // Index 2 is task 3 with object 13. The panel must be its own, because destroying a shared one
    // would take it from the other tasks too.
    entries[2].panel = "Tasks/RegulateTemperatureTask";  // its own panel, then none
    TaskScene scene(entries);
    scene.manager->GetGameTask(13)->GetNode().Destroy();
    // One frame passes between the destruction and the use of the object, so the manager meets a
    // panel that is already gone.
    scene.app.Step();
    scene.Assign({{3}, {0}, 4, {}});
    scene.Use(13);
    EXPECT_EQ(scene.manager->GetGameTask(13), nullptr);
    // A current task with no panel would have no control to close it, so the ID must go back to 0
    // while the object stays open.
    EXPECT_EQ(scene.manager->CurrentTaskID(), 0);
    EXPECT_TRUE(scene.manager->IsOpenTaskObject(13));
    // The start was still sent, with row 0, although no panel could open.
    EXPECT_EQ(scene.sink.TaskIds(GameUDPEndpoints::TaskStart), (std::vector<int>{0}));
}

}  // namespace
}  // namespace vexor::tasks::testing

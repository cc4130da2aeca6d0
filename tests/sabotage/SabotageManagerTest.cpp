/*
 * Plays sabotages through a whole scene and checks what the player gets: doors, cooldowns,
 * countdown, repair pointers, vision, hidden names and the map. The scene stands in for the
 * server: Sabotage and Finish start and end one, Receive delivers other messages, and
 * MeetingClosed ends a meeting. Time moves only through scene.app.Run, so the order of messages
 * and runs within a test decides what state is seen. In these scenes 1, 2 and 3 are the critical
 * sabotages (lights, energy, Control) and 4 and 5 are doors.
 */
#include <gtest/gtest.h>

#include "SabotageScene.h"
#include "core/Constants.h"
#include "engine/scene/ShadowCaster.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/SabotageActionButton.h"
#include "sabotage/SabotageManager.h"
#include "tasks/Pointer.h"

namespace vexor::sabotage::testing {
namespace {

using Endpoint = protocol::GameUDPEndpoints;

// A hundred steps of 0.01 s advance once per frame: 100 frames at 60 Hz.
constexpr double kSequence = 2;

// A missing label gives a visible marker and not an empty text, because an empty text is what the
// tests take as a hidden name.
std::string NameLabel(match::PlayerController& avatar) {
    engine::Node* label = avatar.GetNode().Find(match::PlayerController::kNameLabelPath);
    auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<no label>";
}

// Gives the node a pointer leads to, or null when the pointer is missing, disabled or on an
// inactive node. Tests can so treat null as "nothing is pointed at".
const engine::Node* PointerTarget(const SabotageManager& manager, std::size_t i) {
    const tasks::Pointer* pointer = manager.GetParts().pointers[i].Get();
    return pointer && pointer->IsEnable() && pointer->GetNode().ActiveSelf() ? pointer->GetTask()
                                                                             : nullptr;
}

TEST(SabotageManagerTest, TwoDoorSabotagesCloseTogetherAndOpenOneByOne) {
    SabotageScene scene;
    scene.Start(/*vexor=*/true);
    // Waits out the start of the match and the first cooldown, with half a second to spare, so
    // that the buttons are ready before the test begins.
    scene.app.Run(SabotageScene::kStartTime + SabotageScene::kStartCooldown + 0.5);
    scene.Sabotage(4);
    scene.Sabotage(5);
    EXPECT_TRUE(scene.DoorSet("Door-Jack-Security").ActiveSelf());
    EXPECT_TRUE(scene.DoorSet("Door-Jack-Armory").ActiveSelf());
    EXPECT_FALSE(scene.manager->IsSabotage()) << "doors are no running sabotage";
    EXPECT_FLOAT_EQ(scene.DoorHeight("Door-Jack-Armory", 1), 0) << "they slide shut";
    // 0.6 s is enough for a full slide, so the doors are measured at rest.
    scene.app.Run(0.6);
    EXPECT_FLOAT_EQ(scene.DoorHeight("Door-Jack-Security"), SabotageScene::kDoorHeight);
    EXPECT_FLOAT_EQ(scene.DoorHeight("Door-Jack-Armory", 1), SabotageScene::kDoorHeight);

    scene.Finish(4);
    scene.app.Run(0.6);
    EXPECT_FALSE(scene.DoorSet("Door-Jack-Security").ActiveSelf());
    EXPECT_TRUE(scene.DoorSet("Door-Jack-Armory").ActiveSelf()) << "the other set stays shut";
    scene.Finish(5);
    scene.app.Run(0.6);
    EXPECT_FALSE(scene.DoorSet("Door-Jack-Armory").ActiveSelf());

    // A set closed again slides shut to its full height, not the opened one.
    scene.Sabotage(4);
    scene.app.Run(0.6);
    EXPECT_FLOAT_EQ(scene.DoorHeight("Door-Jack-Security"), SabotageScene::kDoorHeight);
}

// A door sabotage closed for 10 s raises a critical button's cooldown to at least 10: 4 becomes
// 10, 15 stays 15, and an idle button starts at 10. The door's own button adds the closed time to
// its cooldown, 20 + 10 = 30.
TEST(SabotageManagerTest, ADoorSabotageHoldsTheCriticalButtonsForItsClosedTime) {
    SabotageScene scene;
    scene.Start(true);
    scene.app.Run(SabotageScene::kStartTime + SabotageScene::kStartCooldown + 0.5);
    scene.Button(1).EnableAfterCooldown(true);
    scene.Button(1).ActivateCooldown(4);
    scene.Button(2).EnableAfterCooldown(true);
    scene.Button(2).ActivateCooldown(15);
    ASSERT_TRUE(scene.Button(3).IsPressable());
    scene.Sabotage(4);

    EXPECT_FLOAT_EQ(scene.Button(1).CurrentCooldownTime, 10) << "4 s left grows to 10";
    EXPECT_FLOAT_EQ(scene.Button(2).CurrentCooldownTime, 15) << "15 s left is kept";
    EXPECT_FLOAT_EQ(scene.Button(3).CurrentCooldownTime, 10) << "an idle one cools for 10";
    EXPECT_FLOAT_EQ(scene.Button(4).CurrentCooldownTime, 30) << "its own: 20 + 10";
    EXPECT_TRUE(scene.Button(5).IsPressable()) << "other doors are left alone";
    // Just past 10 s the raised button is free again, while the door's own still has about 20 s to
    // go.
    scene.app.Run(10.2);
    EXPECT_TRUE(scene.Button(1).IsPressable());
    EXPECT_FALSE(scene.Button(4).IsPressable());
}

TEST(SabotageManagerTest, NoSabotageCanBeAskedForWhileACriticalOneRuns) {
    SabotageScene scene;
    scene.Start(true);
    scene.app.Run(SabotageScene::kStartTime + SabotageScene::kStartCooldown + 0.5);
    scene.manager->ShowSabotageMap();
    engine::Button* press = scene.Button(2).GetNode().GetComponent<engine::Button>();
    ASSERT_TRUE(press->Click());
    EXPECT_EQ(scene.sink.Count(Endpoint::Sabotage), 1);
    EXPECT_FALSE(scene.Button(2).IsPressable()) << "a press waits for the server";

    // Counts the end events. The listener is registered by address, so it has to be removed before
    // this local goes out of scope.
    struct Counter {
        int ended = 0;
        void OnEnded(const core::EventDataPtr&) { ++ended; }
    } counter;
    core::EventManager::i()->Listen<&Counter::OnEnded>(core::EventNames::CriticalSabotageEnded,
                                                       &counter);
    scene.Sabotage(2);
    EXPECT_TRUE(scene.manager->IsSabotage());
    EXPECT_TRUE(scene.manager->AlarmOn());
    // A minute outlasts the 30 s or so after which the buttons are re-armed below, so they are
    // held by the running sabotage and not by a cooldown.
    scene.app.Run(60);
    for (int id = 1; id <= 5; ++id) {
        EXPECT_FALSE(scene.Button(id).IsPressable()) << id;
        EXPECT_FALSE(scene.Button(id).GetNode().GetComponent<engine::Button>()->Click()) << id;
    }
    // The count is still the one press made at the start: the refused clicks sent nothing.
    EXPECT_EQ(scene.sink.Count(Endpoint::Sabotage), 1);
    EXPECT_FALSE(scene.hud->buttons.sabotage.Get()->IsLit());

    scene.Finish(2);
    EXPECT_EQ(counter.ended, 1);
    core::EventManager::i()->RemoveListener<&Counter::OnEnded>(
        core::EventNames::CriticalSabotageEnded, &counter);
    EXPECT_FALSE(scene.manager->AlarmOn());
    EXPECT_TRUE(scene.hud->buttons.sabotage.Get()->IsCooldownActive());
    // The buttons do not come back at once when the sabotage ends. They cool down first, and half
    // a minute later the five can be pressed again.
    scene.app.Run(30.5);
    for (int id = 1; id <= 5; ++id)
        EXPECT_TRUE(scene.Button(id).IsPressable()) << id << " re-armed after TimeToDisable";
}

TEST(SabotageManagerTest, TheEnergyCountdownCountsWholeSecondsAndTheRepairsGoTheirWay) {
    SabotageScene scene;
    scene.Start(false);
    scene.Sabotage(2);
    const auto& parts = scene.manager->GetParts();
    EXPECT_EQ(parts.gameEnds.Get()->text, "MICROSTAR UNSTABLE! FIX IN");
    EXPECT_EQ(parts.gameEndsTime.Get()->text, "45");
    // Slightly more than a second, so that rounding in the summed frame times cannot leave the
    // text at 45.
    scene.app.Run(1.01);
    EXPECT_EQ(parts.gameEndsTime.Get()->text, "44");
    ASSERT_NE(PointerTarget(*scene.manager, 0), nullptr);
    EXPECT_EQ(PointerTarget(*scene.manager, 0)->Name(), "Tasks_14");
    EXPECT_EQ(scene.taskManager->GetSabTasksList(), std::vector<int>{14});

    // Solving the panel only sends a request. The pointer and the task list are checked after the
    // server's acknowledgement, delivered next.
    scene.taskManager->TaskCompleted(14);  // the panel solved
    ASSERT_EQ(scene.sink.Count(Endpoint::SabotageTaskEnd), 1);
    // The last number names the repair, not the map object: 3 here clears the pointer at Tasks_14.
    scene.Receive(Endpoint::SabotageTaskEndAck,
                  [](auto& fbb) { return UDPPackets::CreateSabotageTaskEndAck(fbb, 0, 3); });
    EXPECT_EQ(PointerTarget(*scene.manager, 0), nullptr);
    EXPECT_TRUE(scene.taskManager->GetSabTasksList().empty());

    // Runs well past the 45 s. The text stops at 0 and does not go negative, and the sabotage
    // lasts until the server ends it.
    scene.app.Run(50);
    EXPECT_EQ(parts.gameEndsTime.Get()->text, "0") << "the client decides nothing at 0";
    EXPECT_TRUE(scene.manager->IsSabotage());
    scene.Finish(2);
    EXPECT_FALSE(parts.gameEndsTime.Get()->GetNode().ActiveSelf());
    EXPECT_FALSE(parts.redEffect.Get()->GetNode().ActiveSelf());
    // The same solved panel is reported again, now with no sabotage running, and the count of sent
    // messages must not move.
    scene.taskManager->TaskCompleted(14);
    EXPECT_EQ(scene.sink.Count(Endpoint::SabotageTaskEnd), 1) << "nothing runs: nothing sent";
}

TEST(SabotageManagerTest, LightsOutNarrowsTheCrewVisionThroughAMeetingUntilRepaired) {
    SabotageScene scene;
    scene.Start(false);
    scene.Sabotage(1);
    // Half a second is part of the way through the narrowing, so the radius must lie strictly
    // between the two ends.
    scene.app.Run(0.5);
    EXPECT_LT(scene.light->radius, SabotageScene::kVision);
    EXPECT_GT(scene.light->radius, SabotageManager::kDarkRadius) << "it narrows smoothly";
    scene.app.Run(kSequence);
    EXPECT_FLOAT_EQ(scene.light->radius, SabotageManager::kDarkRadius);
    EXPECT_EQ(scene.manager->GetParts().gameEnds.Get()->text,
              "Oh no! Something’s wrong with the lights");
    // Both repair points of the lights are pointed at.
    ASSERT_NE(PointerTarget(*scene.manager, 1), nullptr);
    EXPECT_EQ(PointerTarget(*scene.manager, 0)->Name(), "Tasks_3");
    EXPECT_EQ(PointerTarget(*scene.manager, 1)->Name(), "Tasks_13");

    scene.MeetingClosed();
    // Gives a wrongly started widening time to show before the radius is checked again.
    scene.app.Run(2);
    EXPECT_TRUE(scene.manager->IsSabotage()) << "a meeting repairs nothing";
    EXPECT_FLOAT_EQ(scene.light->radius, SabotageManager::kDarkRadius);

    // Object 3's repair also drops the pointer at object 13 (the digits match).
    scene.Receive(Endpoint::SabotageTaskEndAck,
                  [](auto& fbb) { return UDPPackets::CreateSabotageTaskEndAck(fbb, 0, 1); });
    // One acknowledgement clears both pointers, and the sabotage itself still has to be finished
    // separately.
    EXPECT_EQ(PointerTarget(*scene.manager, 0), nullptr);
    EXPECT_EQ(PointerTarget(*scene.manager, 1), nullptr);

    scene.Finish(1);
    scene.app.Run(kSequence);
    EXPECT_FLOAT_EQ(scene.light->radius, SabotageScene::kVision);
    EXPECT_FALSE(scene.manager->GetParts().gameEnds.Get()->GetNode().ActiveSelf());
}

TEST(SabotageManagerTest, LightsOutSparesVexorsAndGhostsAndAKilledAgentEndsAtTheGhostRadius) {
    {
        // The inner block destroys this scene before the second one is built, so the two never
        // listen to the shared event manager together.
        SabotageScene scene;
        scene.Start(true);
        // The radius is read before the sabotage and compared with itself afterwards, so the test
        // does not depend on what a Vexor's vision is.
        const float vision = scene.light->radius;
        scene.Sabotage(1);
        scene.app.Run(kSequence);
        EXPECT_FLOAT_EQ(scene.light->radius, vision) << "a Vexor sees on";
        // Vexors are spared the darkness, but the repair points are still listed for them.
        EXPECT_EQ(scene.taskManager->GetSabTasksList(), (std::vector<int>{3, 13}));
    }
    SabotageScene scene;
    scene.Start(false);
    scene.Sabotage(1);
    scene.app.Run(0.5);
    // The kill arrives while the radius is still narrowing. The running change must not overwrite
    // the ghost's radius with the dark one.
    scene.Receive(Endpoint::KillPlayerAck,
                  [](auto& fbb) { return UDPPackets::CreateKillPlayerAck(fbb, 2, 1, 0, 0); });
    scene.app.Run(kSequence);
    EXPECT_FLOAT_EQ(scene.light->radius, match::World::kGhostVisionRadius);
    // Ending the sabotage normally restores the crew's vision, which would shrink or widen a
    // ghost's view if it were applied here too.
    scene.Finish(1);
    scene.app.Run(kSequence);
    EXPECT_FLOAT_EQ(scene.light->radius, match::World::kGhostVisionRadius)
        << "a ghost keeps its radius after the repair";
}

TEST(SabotageManagerTest, IdentitiesHideForTheCrewAndComeBackAcrossAMeeting) {
    SabotageScene scene;
    scene.Start(false);
    ASSERT_EQ(NameLabel(scene.Avatar(2)), "P2");
    // The security screen in reach: its outline greys with the rest.
    engine::Node& screen = *scene.app.GetEngine().CreateNode("CameraScreen");
    auto& outline = *screen.AddComponent<engine::SpriteRenderer>();
    // Sends the event of a camera sensor for this node, so the screen is outlined or released as
    // if the player had moved, without moving anyone.
    const auto sensed = [&screen](std::string_view event) {
        core::EventManager::i()->Dispatch(event, std::make_shared<core::EventSensorTriggeredData>(
                                                     0, core::EntityType::Camera, &screen));
    };
    sensed(core::EventNames::SensorTriggerOn);
    scene.Sabotage(3);
    EXPECT_EQ(scene.manager->GetParts().gameEnds.Get()->text,
              "Agent ID Error! Uploading Backup In");
    EXPECT_TRUE(scene.taskManager->GetSabTasksList().empty()) << "Control has no repair points";
    // A quarter of the sequence is 0.5 s, before the fade is over, so the outline must still have
    // its colour.
    scene.app.Run(kSequence / 4);
    EXPECT_FLOAT_EQ(outline.outlineEffectAmount, 0) << "the outlines grey at the fade's end";
    scene.app.Run(kSequence);
    EXPECT_FLOAT_EQ(scene.manager->EffectAmount(), 1);
    EXPECT_FLOAT_EQ(outline.outlineEffectAmount, 1);
    EXPECT_EQ(NameLabel(scene.Avatar(2)), "");
    EXPECT_EQ(NameLabel(scene.Avatar(3)), "");
    // Leaving the sensor changes the outline while the effect is on. The grey has to survive that
    // change, and the thickness shows that the change did happen.
    sensed(core::EventNames::SensorTriggerOff);  // outlined again while grey
    EXPECT_FLOAT_EQ(outline.outlineEffectAmount, 1);
    EXPECT_EQ(outline.outlineThickness, 5);

    scene.MeetingClosed();
    scene.app.Run(1);
    EXPECT_EQ(NameLabel(scene.Avatar(2)), "") << "still hidden after the meeting";

    scene.Finish(3);
    // Names and outline colours return in the same step as the end message. The screen effect
    // fades out over a sequence, so it is checked only after another run.
    EXPECT_FLOAT_EQ(outline.outlineEffectAmount, 0) << "the outlines' colour comes back at once";
    EXPECT_EQ(NameLabel(scene.Avatar(2)), "P2");
    EXPECT_EQ(NameLabel(scene.Avatar(4)), "P4");
    scene.app.Run(kSequence);
    EXPECT_FLOAT_EQ(scene.manager->EffectAmount(), 0);
    EXPECT_FALSE(scene.manager->GetParts().gameEndsTime.Get()->GetNode().ActiveSelf());
}

TEST(SabotageManagerTest, AnAgentKilledDuringControlSeesEveryoneAgain) {
    SabotageScene scene;
    scene.Start(false);
    scene.Sabotage(3);
    scene.app.Run(kSequence);
    scene.Receive(Endpoint::KillPlayerAck,
                  [](auto& fbb) { return UDPPackets::CreateKillPlayerAck(fbb, 2, 1, 0, 0); });
    // The names are back as soon as the kill is received, with no time run in between, while the
    // grey effect still needs its fade. The sabotage is never finished here.
    EXPECT_EQ(NameLabel(scene.Avatar(3)), "P3");
    scene.app.Run(kSequence);
    EXPECT_FLOAT_EQ(scene.manager->EffectAmount(), 0);
}

TEST(SabotageManagerTest, AfterAMeetingTheButtonsCoolDownAndALimitedOneStaysSpent) {
    SabotageScene scene;
    scene.Start(true);
    scene.app.Run(SabotageScene::kStartTime + SabotageScene::kStartCooldown + 0.5);
    scene.Sabotage(3);  // Control: limited, one use per Vexor
    scene.Finish(3);
    // The count goes up when the sabotage is used. For one without a limit it reads -1, so it must
    // not be compared with a limit as if it were a number of uses.
    EXPECT_EQ(scene.manager->UseCount(3), 1);
    EXPECT_EQ(scene.manager->UseCount(1), -1) << "not limited";
    EXPECT_FALSE(scene.Button(3).IsCooldownActive()) << "used up after a critical one";

    scene.MeetingClosed();
    // Button 3 is left out because its one use is spent, which is checked on its own below.
    for (int id : {1, 2, 4, 5})
        EXPECT_FLOAT_EQ(scene.Button(id).CurrentCooldownTime, SabotageScene::kMeetingCooldown)
            << id;
    EXPECT_FALSE(scene.Button(3).IsCooldownActive()) << "used up after a meeting";
    auto* hudButton = scene.hud->buttons.sabotage.Get();
    EXPECT_FLOAT_EQ(hudButton->CooldownTime, SabotageScene::kMeetingCooldown);
    // Time alone brings back the buttons that still have uses. The spent one stays off although
    // the same wait has passed.
    scene.app.Run(SabotageScene::kMeetingCooldown + 0.5);
    EXPECT_TRUE(scene.Button(1).IsPressable());
    EXPECT_FALSE(scene.Button(3).IsPressable());

    scene.Sabotage(4);  // a door re-arms it: the test there is "more than"
    EXPECT_TRUE(scene.Button(3).IsCooldownActive());

    // A meeting closing during a critical sabotage only disables the HUD's.
    scene.app.Run(31);
    scene.Sabotage(1);
    scene.MeetingClosed();
    EXPECT_FALSE(hudButton->IsLit());
    EXPECT_FALSE(scene.Button(2).IsCooldownActive());
}

// The energy alarm and a closed door are both in place before the kill, so the test shows that
// becoming a ghost changes what already exists. The red effect goes, but the countdown text stays.
TEST(SabotageManagerTest, AGhostLosesTheEffectsAndTheDoorsStopNoLight) {
    SabotageScene scene;
    scene.Start(false);
    scene.Sabotage(2);
    scene.Sabotage(5);
    scene.Receive(Endpoint::KillPlayerAck,
                  [](auto& fbb) { return UDPPackets::CreateKillPlayerAck(fbb, 2, 1, 0, 0); });
    const auto& parts = scene.manager->GetParts();
    EXPECT_FALSE(parts.redEffect.Get()->GetNode().ActiveSelf());
    EXPECT_TRUE(parts.gameEndsTime.Get()->GetNode().ActiveSelf()) << "the countdown goes on";
    // The first child of the set is a door, and the door's own first child carries the shadow
    // caster. Disabled, it no longer blocks the ghost's light.
    engine::Node& door = *scene.DoorSet("Door-Jack-Armory").Child(0);
    EXPECT_FALSE(door.Child(0)->GetComponent<engine::ShadowCaster>()->Enabled());
}

TEST(SabotageManagerTest, TheMapOpensFromTheHudAndClosesOnItsControl) {
    SabotageScene scene;
    // The HUD knows the manager only through this action, so it must be linked before the HUD's
    // button is clicked.
    scene.hud->links.showSabotageMap = ShowMapAction(*scene.manager);
    scene.Start(true);
    EXPECT_FALSE(scene.manager->IsSabotageMapShown());
    // The HUD button has a start cooldown as well, so the map cannot be opened until it is over.
    scene.app.Run(SabotageScene::kStartTime + SabotageScene::kStartCooldown + 0.5);
    ASSERT_TRUE(scene.hud->buttons.sabotage.Get()->Interactable());
    scene.hud->OnClickSabotage();
    EXPECT_TRUE(scene.manager->IsSabotageMapShown());
    // The map's own control closes it. The manager's state must follow, or the next HUD click
    // would toggle the wrong way.
    ASSERT_TRUE(scene.manager->GetParts().map.close.Get()->Click());
    EXPECT_FALSE(scene.manager->IsSabotageMapShown());
    scene.hud->OnClickSabotage();
    ASSERT_TRUE(scene.manager->IsSabotageMapShown());
    scene.hud->OnClickSabotage();  // the button again toggles it shut
    EXPECT_FALSE(scene.manager->IsSabotageMapShown());
}

}  // namespace
}  // namespace vexor::sabotage::testing

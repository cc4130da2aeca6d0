/*
 * Checks which HUD buttons show, light up and send, given the player's role, the match state and
 * what the sensors report. Sense adds or removes objects on the matching button; a click acts on
 * what that button holds, and the message lands in the sink. A table test condenses nine buttons
 * into a string with one letter each, and the later tests follow single buttons through cooldowns,
 * requests and answers. Cooldowns matter throughout: a Vexor's kill and sabotage start out
 * cooling, so a test that needs kill ends its cooldown first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "hud/ChatActionButton.h"
#include "hud/SabotageActionButton.h"

namespace vexor::hud {
namespace {

using testing::HudTest;
using Kind = core::EntityType;

// '-' hidden, 'L' shown and lit (pressable), 'd' shown dimmed, 'i' in place
// but invisible (another button drawn there).
char Look(const ActionButton* button) {
    // The order matters: a missing or hidden button is settled first, then an invisible one, and
    // only a visible button is asked whether it is lit.
    if (!button || !button->IsShown())
        return '-';
    if (!button->IsVisible())
        return 'i';
    // Both conditions are needed, so a button that looks lit but takes no press still counts as
    // dimmed.
    return button->IsLit() && button->Interactable() ? 'L' : 'd';
}

// One sensor event: an object coming into reach when on is true, or leaving it when false.
struct Sensed {
    bool on;
    Kind kind;
    int object;  // which of the scene's objects
};

// The state a row starts from. Lobby means that no game is started, and DeadAgent is an Agent who
// is already a ghost.
enum class Moment { Lobby, Agent, Vexor, DeadAgent };

// The events are applied in order and the looks compared once, after the last of them.
struct Case {
    const char* what;
    Moment moment;
    std::vector<Sensed> events;
    // Kill, vent, sabotage, use, report, emergency, camera, admin, map.
    const char* looks;
    bool wardrobe = false;
};

std::string Looks(const UI& ui) {
    const UI::Buttons& b = ui.buttons;
    std::string looks;
    // The order here fixes the meaning of each position in the looks strings, and radar fills the
    // admin place. The cast gives the list a single element type, since sabotage has a class of
    // its own.
    for (const ActionButton* button :
         {b.kill.Get(), b.vent.Get(), static_cast<ActionButton*>(b.sabotage.Get()), b.use.Get(),
          b.report.Get(), b.emergency.Get(), b.camera.Get(), b.radar.Get(), b.map.Get()})
        looks += Look(button);
    return looks;
}

using HudButtonsTest = HudTest;

TEST(HudButtonsTable, RoleStateAndSensorEventsDecideWhatShowsAndLightsUp) {
    // To read a row, take "d-iL----L" for a Vexor at a repair point: kill is cooling, vent is
    // hidden, sabotage gives its place to the lit use button, and map is lit. An Agent has no
    // sabotage button, so there use itself stays in place, dimmed, until something is in reach.
    const Case cases[] = {
        {"lobby: the match buttons wait", Moment::Lobby, {}, "---------"},
        {"lobby: the wardrobe in reach",
         Moment::Lobby,
         {{true, Kind::Wardrobe, 0}},
         "---------",
         true},
        {"lobby: leaving the wardrobe",
         Moment::Lobby,
         {{true, Kind::Wardrobe, 0}, {false, Kind::Wardrobe, 0}},
         "---------"},
        {"agent at start: use dimmed", Moment::Agent, {}, "---d----L"},
        {"vexor at start: both cooling", Moment::Vexor, {}, "d-d-----L"},
        {"agent at a task", Moment::Agent, {{true, Kind::TaskObject, 0}}, "---L----L"},
        {"agent leaves the task",
         Moment::Agent,
         {{true, Kind::TaskObject, 0}, {false, Kind::TaskObject, 0}},
         "---d----L"},
        {"agent sees a player: no kill", Moment::Agent, {{true, Kind::Player, 0}}, "---d----L"},
        {"vexor near a player while cooling",
         Moment::Vexor,
         {{true, Kind::Player, 0}},
         "d-d-----L"},
        {"a body in reach", Moment::Agent, {{true, Kind::DeadBody, 0}}, "---dL---L"},
        {"the body out of reach",
         Moment::Agent,
         {{true, Kind::DeadBody, 0}, {false, Kind::DeadBody, 0}},
         "---d----L"},
        {"vexor at a vent", Moment::Vexor, {{true, Kind::Vent, 0}}, "dLd-----L"},
        {"two vents, one left",
         Moment::Vexor,
         {{true, Kind::Vent, 0}, {true, Kind::Vent, 1}, {false, Kind::Vent, 0}},
         "dLd-----L"},
        {"both vents left",
         Moment::Vexor,
         {{true, Kind::Vent, 0},
          {true, Kind::Vent, 1},
          {false, Kind::Vent, 0},
          {false, Kind::Vent, 1}},
         "d-d-----L"},
        {"agent at the emergency button",
         Moment::Agent,
         {{true, Kind::EmergencyButton, 0}},
         "-----L--L"},
        {"agent leaves it: use back",
         Moment::Agent,
         {{true, Kind::EmergencyButton, 0}, {false, Kind::EmergencyButton, 0}},
         "---d----L"},
        {"vexor at the emergency button",
         Moment::Vexor,
         {{true, Kind::EmergencyButton, 0}},
         "d-i--L--L"},
        {"vexor leaves it: sabotage back",
         Moment::Vexor,
         {{true, Kind::EmergencyButton, 0}, {false, Kind::EmergencyButton, 0}},
         "d-d-----L"},
        {"agent at the cameras", Moment::Agent, {{true, Kind::Camera, 0}}, "------L-L"},
        {"cameras left, emergency still near",
         Moment::Agent,
         {{true, Kind::EmergencyButton, 0}, {true, Kind::Camera, 1}, {false, Kind::Camera, 1}},
         "-----L--L"},
        {"vexor at the admin map", Moment::Vexor, {{true, Kind::Admin, 0}}, "d-i----LL"},
        {"admin left, cameras still near",
         Moment::Vexor,
         {{true, Kind::Camera, 0}, {true, Kind::Admin, 1}, {false, Kind::Admin, 1}},
         "d-i---L-L"},
        {"vexor at a repair point", Moment::Vexor, {{true, Kind::Sabotage, 0}}, "d-iL----L"},
        {"vexor leaves the repair point",
         Moment::Vexor,
         {{true, Kind::Sabotage, 0}, {false, Kind::Sabotage, 0}},
         "d-d-----L"},
        {"agent at a repair point", Moment::Agent, {{true, Kind::Sabotage, 0}}, "---L----L"},
        {"a ghost fixes nothing", Moment::DeadAgent, {{true, Kind::Sabotage, 0}}, "---d----L"},
        {"a room entered changes nothing",
         Moment::Agent,
         {{true, Kind::RoomEnter, 0}},
         "---d----L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own scene, so sensed objects and cooldowns cannot carry over from the
        // row before.
        testing::HudScene scene;
        // Each row begins in the waiting state, and those outside the lobby then start the game
        // from there, as a match would.
        scene.ui->ShowWaitUI(true, false, false);
        std::vector<engine::Node*> things{&scene.Object("A", 1, 0), &scene.Object("B", 2, 0)};
        if (c.moment != Moment::Lobby)
            scene.StartGame(c.moment == Moment::Vexor, c.moment == Moment::DeadAgent);
        // Object 0 gets id 2 and object 1 gets id 3. A leaving event names the same id and node as
        // the entering one, which is how one of two vents can be removed while the other stays.
        for (const Sensed& e : c.events)
            scene.Sense(e.on, e.kind, static_cast<std::uint8_t>(e.object + 2), *things[e.object]);
        EXPECT_EQ(Looks(*scene.ui), c.looks);
        // The wardrobe's button is not among the nine, so it is checked separately.
        EXPECT_EQ(scene.ui->parts.customizeButton.Get()->ActiveSelf(), c.wardrobe);
    }
}

TEST_F(HudButtonsTest, TheNearestObjectIsActedOnAndTheOthersStay) {
    StartGame(true);
    // From x = 10, Far at (0, 0) is 10 units away and Near at (9, 1) about 1.4. Far is sensed
    // first, so simply taking the first entry would pick the wrong one.
    avatar->GetNode().SetLocalPosition({10, 0, 0});
    engine::Node& far = Object("Far", 0, 0);
    engine::Node& near = Object("Near", 9, 1);
    Sense(true, Kind::DeadBody, 3, far);
    Sense(true, Kind::DeadBody, 4, near);
    ui->OnClickReport();
    EXPECT_EQ(sink.LastPlayer<UDPPackets::ReportBody>(protocol::GameUDPEndpoints::ReportBody), 4);
    ActionButton& report = *ui->buttons.report.Get();
    // The reported body leaves the button and the other one stays, ready for another report.
    ASSERT_EQ(report.GetSensorDataCount(), 1);
    EXPECT_EQ(report.GetDataForClosestObject({10, 0})->gameObject(), &far);

    ui->buttons.kill.Get()->DeactivateCooldown();
    Sense(true, Kind::Player, 2, far);
    Sense(true, Kind::Player, 3, near);
    ui->OnClickKill();
    EXPECT_EQ(sink.LastPlayer<UDPPackets::KillPlayer>(protocol::GameUDPEndpoints::KillPlayer), 3);
    EXPECT_EQ(ui->buttons.kill.Get()->GetSensorDataCount(), 1);
    // The world disables the primary buttons until the answer.
    EXPECT_EQ(Look(ui->buttons.kill.Get()), 'd');
}

TEST_F(HudButtonsTest, PressesOnEmptyButtonsSendNothing) {
    StartGame(true);
    // With the cooldown gone, the lack of a target is the one thing left to stop the kill.
    ui->buttons.kill.Get()->DeactivateCooldown();
    ui->OnClickKill();
    ui->OnClickReport();
    ui->OnClickVent();
    ui->OnClickDoTask();
    EXPECT_TRUE(sink.sent.empty());
    // Removing what a button does not hold changes nothing.
    engine::Node& stranger = Object("Stranger", 0, 0);
    ui->RemoveDataFromUseButton(&stranger, 9, Kind::TaskObject);
    EXPECT_EQ(ui->buttons.use.Get()->GetSensorDataCount(), 0);
}

// A meeting covers the HUD: its keys neither report, nor open the map, until
// the meeting screen has closed.
TEST_F(HudButtonsTest, AMeetingOnScreenBlocksTheHudsPresses) {
    StartGame(false);
    int maps = 0;
    ui->links.showWorldMap = [&](bool, MapMode) { ++maps; };
    Sense(true, Kind::DeadBody, 4, Object("Body", 0, 0));
    // The broadcast is built as bytes and handed over as a pointer and a size into the builder,
    // which therefore has to outlive the call.
    flatbuffers::FlatBufferBuilder fbb;
    fbb.Finish(UDPPackets::CreateEmergencyMeetingInfo(fbb, 2, 10));
    world->OnEmergencyMeetingBroadcast({fbb.GetBufferPointer(), fbb.GetSize()});
    // If the meeting were not on screen, the blocked presses below would prove nothing, so the
    // test stops here in that case.
    ASSERT_TRUE(world->UIBusy());
    ui->OnClickReport();
    ui->OnClickMap();
    // A result of -1 means that no report was sent.
    EXPECT_EQ(sink.LastPlayer<UDPPackets::ReportBody>(protocol::GameUDPEndpoints::ReportBody), -1);
    EXPECT_EQ(maps, 0);

    core::EventManager::i()->Dispatch(core::EventNames::ChatUIHidden);
    ui->OnClickMap();
    // The body is still held: the press blocked during the meeting must not have used it up.
    ui->OnClickReport();
    EXPECT_EQ(maps, 1);
    EXPECT_EQ(sink.LastPlayer<UDPPackets::ReportBody>(protocol::GameUDPEndpoints::ReportBody), 4);
}

TEST_F(HudButtonsTest, TheVentButtonEntersAndLeavesWithItsOwnLook) {
    StartGame(true);
    engine::Node& vent = Object("Vent3", 1, 0);
    Sense(true, Kind::Vent, 3, vent);
    ui->OnClickVent();
    ActionButton& button = *ui->buttons.vent.Get();
    ASSERT_FALSE(sink.sent.empty());
    EXPECT_EQ(sink.sent.back().kind, protocol::GameUDPEndpoints::EnterVent);
    // The look changes with the request itself, before the answer arrives.
    EXPECT_TRUE(button.IsAltModeActive());
    ui->EnableVentButton();  // the server's answer
    // The flag is set by hand to put the avatar inside the vent, so that the next press means
    // leaving.
    avatar->venting = true;
    // Marks where the second press begins, so that the first press's EnterVent is not counted
    // against it.
    const std::size_t sent = sink.sent.size();
    ui->OnClickVent();
    // Leaving goes through the world, which sends it for its own avatar.
    EXPECT_FALSE(button.IsAltModeActive());
    // The vent stays on the button after leaving, so the player can enter again without stepping
    // away first.
    EXPECT_EQ(button.GetSensorDataCount(), 1);
    for (std::size_t i = sent; i < sink.sent.size(); ++i)
        EXPECT_NE(sink.sent[i].kind, protocol::GameUDPEndpoints::EnterVent);
}

TEST_F(HudButtonsTest, CameraAndAdminAskAndMarkTheirAccess) {
    StartGame(false);
    // Nothing has been sensed here: unlike kill or report, these two presses send their request
    // without an object on the button.
    ui->OnClickCamera();
    ui->OnClickRadar();
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[0].kind, protocol::GameUDPEndpoints::AccessCamera);
    EXPECT_EQ(sink.sent[1].kind, protocol::GameUDPEndpoints::AccessSensors);
    EXPECT_TRUE(ui->CameraAccessRequested());
    EXPECT_TRUE(ui->IsSensorAccess());
    ui->ClearCameraAccess();  // refused
    EXPECT_FALSE(ui->IsCameraAccess());
}

TEST_F(HudButtonsTest, ALocalDeathShowsTheChatButton) {
    StartGame(false);
    ChatActionButton& chat = *ui->buttons.chat.Get();
    EXPECT_FALSE(chat.IsShown());
    // Players 2 and 3 are not the local one, so this event must leave the chat button hidden. The
    // ejection below names player 1, who is.
    core::EventManager::i()->Dispatch(core::EventNames::PlayerKilled,
                                      std::make_shared<core::EventKillPlayerData>(2, 3, 0, 0));
    EXPECT_FALSE(chat.IsShown());
    core::EventManager::i()->Dispatch(core::EventNames::PlayerEjected,
                                      std::make_shared<core::EventKillPlayerData>(1));
    EXPECT_TRUE(chat.IsShown());
    ui->NotifyLobbyChat(true);
    EXPECT_TRUE(chat.HasNotification());
}

TEST_F(HudButtonsTest, ARequestDimsThePrimaryButtonsAndTheAnswerRelightsWhatIsInReach) {
    StartGame(true);
    Sense(true, Kind::Vent, 3, Object("Vent3", 1, 0));
    Sense(true, Kind::Player, 2, Object("Victim", 2, 0));
    ui->SetPrimaryActionsEnabled(false);
    // The three Vexor buttons go dim, vent included although it was lit, while map is not a
    // primary button and stays lit.
    EXPECT_EQ(Looks(*ui), "ddd-----L");
    ui->SetPrimaryActionsEnabled(true);
    // Kill and sabotage still cool down, each marked to light at the end.
    EXPECT_EQ(Looks(*ui), "dLd-----L");
    EXPECT_TRUE(ui->buttons.kill.Get()->WillEnableAfterCooldown());
    EXPECT_TRUE(ui->buttons.sabotage.Get()->WillEnableAfterCooldown());
    ui->HideVexorButtons();  // a Vexor ghost
    // Kill and vent disappear but sabotage stays, still cooling.
    EXPECT_EQ(Looks(*ui), "--d-----L");
}

TEST_F(HudButtonsTest, AFinishedRepairLeavesTheUseButtonAndAClosedPanelRelightsIt) {
    StartGame(false);
    engine::Node& panel = Object("Sabotage7", 1, 0);
    engine::Node& task = Object("Task4", 2, 0);
    Sense(true, Kind::Sabotage, 7, panel);
    Sense(true, Kind::TaskObject, 4, task);
    // Removes the repair point by node, id and kind together, leaving the task as the single
    // entry.
    ui->RemoveDataFromUseButton(&panel, 7, Kind::Sabotage);
    ActionButton& use = *ui->buttons.use.Get();
    EXPECT_EQ(use.GetSensorDataCount(), 1);
    EXPECT_TRUE(use.IsLit());  // the task is still in reach
    int started = 0;
    ui->links.startTask = [&](int id, Kind) { started = id; };
    ui->OnClickDoTask();
    // Starting the task does not take it off the button, which is why the button can light again
    // once the panel closes.
    EXPECT_EQ(started, 4);
    EXPECT_FALSE(use.IsLit());  // while its panel is open
    ui->EnableUseButton();
    EXPECT_TRUE(use.IsLit());
    ui->RemoveDataFromUseButton(&task, 4, Kind::TaskObject);
    EXPECT_FALSE(use.IsLit());
    // Enabling lights the button only if it holds something in reach, and the task has just been
    // removed.
    ui->EnableUseButton();
    EXPECT_FALSE(use.IsLit());
}

TEST_F(HudButtonsTest, ASabotageCooldownAtTheEmergencyButtonStaysOutOfSight) {
    StartGame(true);
    // The emergency button takes the sabotage button's place on screen, so the cooldown has to
    // start on a button that is out of sight and must not bring it back.
    Sense(true, Kind::EmergencyButton, 0, Object("EmergencyButton", 1, 0));
    ui->DisableSabotageButton(20.0f);
    SabotageActionButton& sabotage = *ui->buttons.sabotage.Get();
    EXPECT_FALSE(sabotage.IsVisible());
    EXPECT_TRUE(sabotage.IsCooldownActive());
    StartGame(false);  // an Agent's HUD has no sabotage to cool
    // The first cooldown would still be running on this same button, so it is ended before
    // checking that no new one starts.
    sabotage.DeactivateCooldown();
    ui->DisableSabotageButton(20.0f);
    EXPECT_FALSE(sabotage.IsCooldownActive());
}

TEST_F(HudButtonsTest, ANoticeShowsForItsTime) {
    ui->ShowNotice("3. P3 has left the game", 5);
    engine::Text& notice = *ui->parts.noticeText.Get();
    EXPECT_TRUE(notice.GetNode().ActiveSelf());
    EXPECT_EQ(notice.text, "3. P3 has left the game");
    // The two steps add up to 4.9 and then 5.1 seconds, which brackets the five-second limit
    // without relying on the exact frame.
    Step(4.9);
    EXPECT_TRUE(notice.GetNode().ActiveSelf());
    Step(0.2);
    EXPECT_FALSE(notice.GetNode().ActiveSelf());
}

}  // namespace
}  // namespace vexor::hud

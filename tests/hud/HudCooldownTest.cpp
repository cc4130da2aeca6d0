/*
 * Drives the kill and sabotage cooldowns, the lobby countdown and the private-room controls on a
 * stepped clock, and reads the results from label text and button state. Tests start from the
 * fixture's scene, usually deal a role with StartGame, then alternate HUD calls or sensor events
 * with Step. Expected numbers follow from the fixture's timing constants, so changing one of those
 * changes the strings here. Action buttons round the remaining time down, while the lobby label
 * rounds it up.
 */
#include <gtest/gtest.h>

#include <string>

#include "HudFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "hud/SabotageActionButton.h"

namespace vexor::hud {
namespace {

using Kind = core::EntityType;
using HudCooldownTest = testing::HudTest;

// Gives the text a player could see: an empty string covers a button without a cooldown label and
// a label hidden by itself or by a parent, as well as a label that is blank.
std::string Label(const ActionButton& button) {
    const engine::Text* label = button.CooldownText();
    return label && label->GetNode().ActiveInHierarchy() ? label->text : "";
}

TEST_F(HudCooldownTest, TheKillCooldownCountsWholeSecondsAndEndsLitOnlyWithATarget) {
    StartGame(true);
    ActionButton& kill = *ui->buttons.kill.Get();
    EXPECT_EQ(Label(kill), "15 Sec");  // start time + game-start cooldown
    Step(0.1);
    // 14.9 seconds remain and the fraction is cut off, so the label drops to 14 at once.
    EXPECT_EQ(Label(kill), "14 Sec");
    ui->StartKillCooldown(3.9f);
    EXPECT_EQ(Label(kill), "3 Sec");
    EXPECT_FALSE(kill.IsLit());
    Step(4);
    EXPECT_FALSE(kill.IsCooldownActive());
    EXPECT_EQ(Label(kill), "");
    EXPECT_FALSE(kill.IsLit());  // nobody in reach

    engine::Node& victim = Object("Victim", 1, 0);
    ui->StartKillCooldown(2);
    // The target arrives while the cooldown runs, so it must be remembered: the button stays dark
    // now and lights when the 2 seconds are over, without a second sensor event.
    Sense(true, Kind::Player, 2, victim);
    EXPECT_FALSE(kill.IsLit());
    Step(2.1);
    EXPECT_TRUE(kill.IsLit());
}

TEST_F(HudCooldownTest, AMeetingRestartsBothCooldownsAndForgetsWhoWasInReach) {
    StartGame(true);
    ActionButton& kill = *ui->buttons.kill.Get();
    SabotageActionButton& sabotage = *ui->buttons.sabotage.Get();
    engine::Node& victim = Object("Victim", 1, 0);
    Sense(true, Kind::Player, 2, victim);
    Step(5.5);
    // 15 - 5.5 leaves 9.5, shown as 9. The time spent here also makes the later return to 15
    // visible as a restart.
    EXPECT_EQ(Label(kill), "9 Sec");

    // The meeting closes: the world shows the role's buttons again and
    // re-arms the cooldowns.
    ui->ShowGameplayHud(true);
    ui->ActivateKillCooldown(true);
    // Sabotage needs no target, so after 15.1 seconds it lights while the kill button stays dark.
    ui->DisableSabotageButton(static_cast<float>(kMeetingCooldown));
    EXPECT_EQ(Label(kill), "15 Sec");
    EXPECT_EQ(Label(sabotage), "15 Sec");
    Step(15.1);
    EXPECT_FALSE(kill.IsLit());  // the avatars went back to their spawn points
    EXPECT_TRUE(sabotage.IsLit());

    // False selects the ordinary kill cooldown of 25 seconds, true the meeting one of 15.
    ui->ActivateKillCooldown(false);
    EXPECT_EQ(Label(kill), "25 Sec");
}

TEST_F(HudCooldownTest, OpenViewsAndVentsHoldTheCooldowns) {
    StartGame(true);
    ActionButton& kill = *ui->buttons.kill.Get();
    SabotageActionButton& sabotage = *ui->buttons.sabotage.Get();
    ui->ToggleSecurityCamera(true);
    Step(3);
    // Three seconds passed with the camera open and none were counted.
    EXPECT_EQ(Label(kill), "15 Sec");
    ui->ToggleSecurityCamera(false);
    ui->ToggleWorldMap();  // the plain map does not pause
    Step(1);
    EXPECT_EQ(Label(kill), "14 Sec");
    // Opened with a mode, the map does hold the count: the second step leaves the label at 14.
    ui->ToggleWorldMap(true, MapMode::Alive);
    Step(1);
    EXPECT_EQ(Label(kill), "14 Sec");
    ui->ToggleWorldMap(false, MapMode::Alive);

    // A pause asked while nothing counts is not kept for the next cooldown.
    ui->buttons.kill.Get()->DeactivateCooldown();
    ui->SetKillCooldownPaused(true);
    // If the earlier pause had been kept, this cooldown would still be active after 2.1 seconds.
    ui->StartKillCooldown(2);
    Step(2.1);
    EXPECT_FALSE(kill.IsCooldownActive());

    avatar->venting = true;
    // Sabotage started at 15. Even if both views held it, the counted 1 and 2.1 seconds leave
    // 11.9, so 12 seconds outlast it. The count ends inside the vent, but the button stays dark
    // and only notes that it is to be enabled.
    Step(12);
    EXPECT_FALSE(sabotage.IsCooldownActive());
    EXPECT_FALSE(sabotage.IsLit());
    EXPECT_TRUE(sabotage.WillEnableAfterCooldown());
}

TEST_F(HudCooldownTest, TheSabotageButtonKeepsCountingWhileAnotherTakesItsPlace) {
    StartGame(true);
    SabotageActionButton& sabotage = *ui->buttons.sabotage.Get();
    engine::Node& emergency = Object("EmergencyButton", 1, 0);
    Sense(true, Kind::EmergencyButton, 0, emergency);
    EXPECT_FALSE(sabotage.IsVisible());
    EXPECT_EQ(Label(sabotage), "");  // hidden with its button
    Step(5.5);
    Sense(false, Kind::EmergencyButton, 0, emergency);
    EXPECT_TRUE(sabotage.IsVisible());
    // 15 - 5.5 = 9.5, so the time spent hidden was counted.
    EXPECT_EQ(Label(sabotage), "9 Sec");
}

TEST_F(HudCooldownTest, LobbyCountdownsRoundUpOnTwoDigits) {
    gm->GameSettings.StartTimeInSeconds = 20;
    gm->SetState(match::GameplayManager::State::Starting);
    ui->SetViewBasedOnGameState(false);
    const engine::Text& label = *ui->WaitTimeLabel();
    EXPECT_EQ(label.text, "20");
    // 20 - 10.6 leaves 9.4, rounded up to 10. After 9.1 more, 0.3 still shows as 01, and 00
    // appears only once the time has run out.
    Step(10.6);
    EXPECT_EQ(label.text, "10");
    Step(9.1);
    EXPECT_EQ(label.text, "01");
    Step(0.5);
    EXPECT_EQ(label.text, "00");
}

TEST_F(HudCooldownTest, ThePrivateRoomShowsTheHostControlsAndItsCode) {
    gm->IsRoomPrivate = true;
    gm->IsHost = true;
    // The fixture already ran Init as a guest in a public room, so it runs again now that both
    // flags are set.
    ui->Init();
    ui->SetViewBasedOnGameState(false);
    EXPECT_TRUE(ui->parts.roomControls.Get()->ActiveInHierarchy());
    EXPECT_TRUE(ui->parts.startButton.Get()->interactable);  // four of four
    EXPECT_EQ(ui->parts.roomCode.Get()->text, "ROOM42");
    EXPECT_EQ(ui->parts.playerCountLabel.Get()->text, "PLAYERS:    4 / 10");
    ui->OnClickStart();
    // The exact count also shows that Init and the view change sent nothing themselves.
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].kind, protocol::GameUDPEndpoints::GameStart);
    EXPECT_FALSE(ui->parts.startButton.Get()->interactable);
    // The private room's own start time of 3 seconds applies, not the usual 5.
    EXPECT_EQ(ui->WaitTimeLabel()->text, "03");
}

TEST(HudShareText, EndsWithTheLinkOnItsOwnLine) {
    EXPECT_EQ(UI::ShareText("N", "R", "L"),
              "Play VEXOR with N by clicking this link. Room Code is R. Let's find out the Vexor "
              "together!\nL");
}

}  // namespace
}  // namespace vexor::hud

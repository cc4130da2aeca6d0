/*
 * Tests a single sabotage button inside a full scene: its cooldown, the cover that shows the time
 * left, and the request a press sends. The scene's clock is stepped by hand, so the cover's fill
 * can be compared with the fraction of the cooldown that remains.
 */
#include <gtest/gtest.h>

#include "SabotageScene.h"
#include "engine/ui/Image.h"
#include "sabotage/SabotageButton.h"

namespace vexor::sabotage::testing {
namespace {

TEST(SabotageButtonTest, ACooldownEmptiesItsCoverThenThePressReturns) {
    SabotageScene scene;
    SabotageButton& button = scene.Button(1);
    button.EnableAfterCooldown(true);
    button.ActivateCooldown(2.5f);
    scene.app.Step();
    EXPECT_GT(button.Cover()->fillAmount, 0.95f);
    EXPECT_FALSE(button.IsPressable());
    // Half of 2.5 s leaves the cover half full. The further 1.3 s brings the total past 2.5, so
    // the cooldown has ended.
    scene.app.Run(1.25);
    EXPECT_NEAR(button.Cover()->fillAmount, 0.5f, 0.02f);
    scene.app.Run(1.3);
    EXPECT_FALSE(button.Cover()->GetNode().ActiveSelf());
    EXPECT_TRUE(button.IsPressable());
}

// The end of a cooldown and becoming pressable are separate: without EnableAfterCooldown(true) the
// cover goes away but the button stays disabled.
TEST(SabotageButtonTest, WithoutEnableAfterCooldownItEndsUncoveredButNotPressable) {
    SabotageScene scene;
    SabotageButton& button = scene.Button(1);
    button.ActivateCooldown(1);
    scene.app.Run(1.1);
    EXPECT_FALSE(button.IsCooldownActive());
    EXPECT_FALSE(button.Cover()->GetNode().ActiveSelf());
    EXPECT_FALSE(button.IsPressable());
}

TEST(SabotageButtonTest, APausedCooldownNeitherCountsNorRedraws) {
    SabotageScene scene;
    SabotageButton& button = scene.Button(1);
    button.ActivateCooldown(2);
    scene.app.Run(0.5);
    const float fill = button.Cover()->fillAmount;
    button.PauseCooldown();
    // With 1.5 s left, 3 s would finish the cooldown if the pause did not hold it. The 1.6 s after
    // the pause is just enough for the remainder.
    scene.app.Run(3);
    EXPECT_TRUE(button.IsCooldownActive());
    EXPECT_FLOAT_EQ(button.Cover()->fillAmount, fill);
    button.UnpauseCooldown();
    scene.app.Run(1.6);
    EXPECT_FALSE(button.IsCooldownActive());
}

TEST(SabotageButtonTest, APressAsksForItsSabotageByNumber) {
    SabotageScene scene;
    scene.Button(5).Enable();
    // Drops whatever was sent before the press, so that the count below is the press alone.
    scene.sink.sent.clear();
    scene.Button(5).OnAction();
    ASSERT_EQ(scene.sink.sent.size(), 1u);
    const auto& sent = scene.sink.sent.front();
    EXPECT_EQ(sent.kind, protocol::GameUDPEndpoints::Sabotage);
    flatbuffers::Verifier verifier(sent.payload.data(), sent.payload.size());
    ASSERT_TRUE(verifier.VerifyBuffer<UDPPackets::Sabotage>(nullptr));
    EXPECT_EQ(flatbuffers::GetRoot<UDPPackets::Sabotage>(sent.payload.data())->SabotageId(), 5);
    EXPECT_FALSE(scene.Button(5).IsPressable());
}

}  // namespace
}  // namespace vexor::sabotage::testing

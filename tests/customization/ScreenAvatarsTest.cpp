/*
 * Builds the game start and end screen from its prefab and inspects the avatar slots it fills.
 * Each test sets the players, picks a view with SetView, calls Show, and then looks through a
 * slot's children for hat, pet and layer order. Expected placements come from the
 * CustomizationManager made by the fixture, so they follow the shipped configuration instead of
 * fixed numbers.
 */
#include <gtest/gtest.h>

#include "MatchScreenTest.h"
#include "customization/CustomizationManager.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "hud/AvatarHelper.h"
#include "hud/GameStartEndUI.h"

namespace vexor::customization {
namespace {

using hud::GameStartEndUI;

// The start and end screens' avatars with the shipped hats and pets.
class ScreenAvatarsTest : public hud::testing::MatchScreenTest {
  protected:
    ScreenAvatarsTest() {
        manager = CustomizationManager::Make();
        engine::Node& root = NewRoot("GameStartEndUI");
        GameStartEndUI::BuildPrefab(root);
        screen = root.GetComponent<GameStartEndUI>();
    }

    // Slot `fromFront` of the shown view, 0 the front (last) slot.
    engine::Node& Slot(std::size_t fromFront) const {
        // UISubView is static state, so SetView must have chosen the view before a slot is looked
        // up.
        engine::Node* view = GameStartEndUI::UISubView == GameStartEndUI::SubView::Vexor
                                 ? screen->VexorView()
                                 : screen->CrewView();
        engine::Node& avatars = *view->Find("Canvas/Avatars");
        // With 10 slots, 0 picks child 9 and 1 picks child 8. fromFront must stay below the child
        // count.
        return *avatars.Child(avatars.ChildCount() - 1 - fromFront);
    }

    CustomizationManager* manager = nullptr;
    GameStartEndUI* screen = nullptr;
};

TEST_F(ScreenAvatarsTest, ALivingWinnerWearsItsHatAtTheScreenPlacementAndADeadOneIsAGhost) {
    // The last three values are dead, hat and pet: Me lives with hat 5 and no pet, Bo is dead with
    // hat 2 and pet 3.
    SetPlayers({{1, 0, "Me", false, true, false, 5, 0}, {2, 4, "Bo", false, false, true, 2, 3}});
    gm->SetState(match::GameplayManager::State::Finished);
    gm->GameEndData = std::make_shared<core::EventGameEndData>(std::vector<std::uint8_t>{}, 1, 2);
    screen->SetView(GameStartEndUI::MainView::GameEnd, GameStartEndUI::SubView::Crew);
    screen->Show();

    engine::Node* hat = Slot(0).FindChild("Hat");
    ASSERT_NE(hat, nullptr);
    EXPECT_TRUE(hat->ActiveSelf());
    EXPECT_EQ(hat->GetComponent<engine::Image>()->sprite, "hat5");
    // Hat number 5 is index 4 for the manager.
    const auto placement = manager->GetScreenTransformForHat(4);
    EXPECT_EQ(hat->Rect().anchoredPosition, (Vec2{placement.X, placement.Y}));
    EXPECT_EQ(hat->LocalScale().x, -placement.Scale);
    // Pet 0 means none, and no node is created for it.
    EXPECT_EQ(Slot(0).FindChild("Pet"), nullptr);

    engine::Node& ghost = Slot(1);
    EXPECT_EQ(ghost.GetComponent<hud::AvatarHelper>()->State,
              hud::AvatarHelper::CurrentState::Ghost);
    // The ghost keeps its hat number although the hat is not drawn. A missing node and an inactive
    // one both count as hidden, while the pet stays visible.
    EXPECT_EQ(ghost.GetComponent<hud::AvatarHelper>()->HatNumber, 2);
    engine::Node* ghostHat = ghost.FindChild("Hat");
    EXPECT_TRUE(ghostHat == nullptr || !ghostHat->ActiveSelf());
    engine::Node* pet = ghost.FindChild("Pet");
    ASSERT_NE(pet, nullptr);
    EXPECT_TRUE(pet->ActiveSelf());
    EXPECT_EQ(pet->GetComponent<engine::Image>()->sprite, "pet3");
}

TEST_F(ScreenAvatarsTest, TheRevealPutsTheHatFirstAndTheThirdChildBeforeIt) {
    SetPlayers({{1, 0, "Me", false, true, false, 1, 0}});
    screen->SetView(GameStartEndUI::MainView::GameStart, GameStartEndUI::SubView::Crew);
    screen->Show();
    engine::Node& slot = Slot(0);
    engine::Node* hat = slot.FindChild("Hat");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->GetComponent<engine::Image>()->sprite, "hat1");
    // Body, Mask, Name, Gloves, then the hat: the hat goes first, then the
    // layer the hat pushed to index 2 (Mask) goes before it. (The colour
    // pattern, drawn right over the picture, stays in front of them all.)
    const auto at = [&](std::string_view name) { return slot.FindChild(name)->SiblingIndex(); };
    // Traced: Body, Mask, Name, Gloves, Hat becomes Hat, Body, Mask, Name, Gloves, and moving
    // index 2 to the front gives Mask, Hat, Body, Name, Gloves.
    EXPECT_LT(at("Mask"), at("Hat"));
    EXPECT_LT(at("Hat"), at("Body"));
    EXPECT_LT(at("Body"), at("Name"));
}

}  // namespace
}  // namespace vexor::customization

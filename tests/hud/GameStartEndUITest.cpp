/*
 * Drives the screen that opens and ends a match and reads the outcome back from its node tree: the
 * active view, its captions and its avatar slots. A test sets up players, calls EndWith if the
 * match is over, calls Show, and then moves the app's clock by hand. The helpers look into
 * whichever sub-view the static UISubView names, so they belong after a Show. Several tests show
 * the same screen object repeatedly, so state left over from an earlier show would surface as a
 * wrong name, caption or position.
 */
#include "hud/GameStartEndUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MatchScreenTest.h"
#include "core/Constants.h"
#include "core/EventNames.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/AvatarHelper.h"
#include "hud/ScreenPrefabs.h"

namespace vexor::hud::testing {
namespace {

using MainView = GameStartEndUI::MainView;
using SubView = GameStartEndUI::SubView;

class GameStartEndUITest : public MatchScreenTest {
  protected:
    // The prefab has to be built first, because it is what puts the GameStartEndUI component on
    // the root that the next line looks up.
    GameStartEndUITest() {
        engine::Node& root = NewRoot("GameStartEndUI");
        GameStartEndUI::BuildPrefab(root);
        screen = root.GetComponent<GameStartEndUI>();
        core::EventManager::i()->Listen<&EventCounter::On>(core::EventNames::GameStartEndUIClosed,
                                                           &closed);
    }

    // The view is chosen before the screen is shown, and one step then lets a frame run so that
    // the checks see the result of it.
    void Show(MainView main, SubView sub) {
        screen->SetView(main, sub);
        screen->Show();
        app.Step();
    }

    // Call this before showing GameEnd: the caption is chosen from the reason stored here. The
    // other two values are the same for each test, so the reason alone varies.
    void EndWith(int reason) {
        gm->SetState(match::GameplayManager::State::Finished);
        gm->GameEndData =
            std::make_shared<core::EventGameEndData>(std::vector<std::uint8_t>{}, 1, reason);
    }

    // UISubView is static and outlives a test, so before the first Show it may still hold the view
    // of an earlier test.
    engine::Node& View() const {
        return GameStartEndUI::UISubView == SubView::Vexor ? *screen->VexorView()
                                                           : *screen->CrewView();
    }

    // The path starts at the shown sub-view's root and must lead to a node that has a Text, since
    // neither lookup is checked.
    std::string Caption(std::string_view path) const {
        return View().Find(path)->GetComponent<engine::Text>()->text;
    }

    // The names on the shown slots, from the last (front) slot down.
    std::vector<std::string> ShownNames() const {
        engine::Node& avatars = *View().Find("Canvas/Avatars");
        std::vector<std::string> names;
        // The test comes before the decrement, so three slots are visited as 2, 1, 0, and an empty
        // list ends the loop without the unsigned index being used after it wraps.
        for (std::size_t i = avatars.ChildCount(); i-- > 0;) {
            engine::Node& slot = *avatars.Child(i);
            if (slot.ActiveSelf())
                names.push_back(slot.FindChild("Name")->GetComponent<engine::Text>()->text);
        }
        return names;
    }

    // This is the front slot whether or not it is active. It needs at least one slot, as the index
    // is the count minus one.
    engine::Node& LastSlot() const {
        engine::Node& avatars = *View().Find("Canvas/Avatars");
        return *avatars.Child(avatars.ChildCount() - 1);
    }

    GameStartEndUI* screen = nullptr;
    EventCounter closed;
};

// In the crew view the local player moves to the front and the others keep their list order: Ann,
// Me, Cy, Dan becomes Me, Ann, Cy, Dan.
TEST_F(GameStartEndUITest, TheRevealShowsEachRoleItsPlayersWithTheLocalOneInFront) {
    struct Case {
        const char* what;
        SubView view;
        int vexors;
        std::vector<std::string> names;
        std::string there;  // Label2 of the crew view
        std::string count;  // Label2_1 of the crew view
    };
    const std::vector<Case> cases = {
        {"an Agent, one Vexor",
         SubView::Crew,
         1,
         {"Me", "Ann", "Cy", "Dan"},
         "There is",
         "1 Vexor"},
        {"an Agent, three Vexors",
         SubView::Crew,
         3,
         {"Me", "Ann", "Cy", "Dan"},
         "There are",
         "3 Vexors"},
        {"a Vexor sees the Vexors only", SubView::Vexor, 2, {"Me", "Dan"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool vexor = c.view == SubView::Vexor;
        SetPlayers({{1, 4, "Ann"}, {2, 0, "Me", vexor, true}, {3, 7, "Cy"}, {4, 9, "Dan", vexor}});
        // The number in the caption comes from this setting and not from counting roles: in the
        // crew rows no player is flagged as a Vexor, yet the text says "1 Vexor" or "3 Vexors".
        gm->GameSettings.NumVexors = static_cast<std::uint8_t>(c.vexors);
        Show(MainView::GameStart, c.view);
        // Being active in the hierarchy also requires active parents, so this covers the screen's
        // root as well as the view.
        EXPECT_TRUE(View().ActiveInHierarchy());
        EXPECT_FALSE((vexor ? screen->CrewView() : screen->VexorView())->ActiveSelf());
        EXPECT_EQ(ShownNames(), c.names);
        if (!vexor) {
            EXPECT_EQ(Caption("Canvas/Label2"), c.there);
            EXPECT_EQ(Caption("Canvas/Label2_1"), c.count);
        }
        // Me is given colour 0 in SetPlayers, so a front slot still tinted for Ann, who has colour
        // 4, would fail here.
        EXPECT_EQ(LastSlot().GetComponent<engine::Image>()->color,
                  core::Game::Constants::CharacterColors[0]);
    }
}

TEST_F(GameStartEndUITest, TheStartScreenClosesAfterFiveSecondsAndSaysSo) {
    SetPlayers({{1, 0, "Me", false, true}, {2, 3, "Bo"}});
    Show(MainView::GameStart, SubView::Crew);
    // Stops just short of five seconds; the second run then reaches about 5.8, which leaves room
    // for the exit animation.
    app.Run(4.8);
    EXPECT_TRUE(screen->GetNode().ActiveSelf());
    EXPECT_EQ(closed.count, 0);
    app.Run(1.0);  // the exit animation plays out
    EXPECT_FALSE(screen->GetNode().ActiveSelf());
    EXPECT_EQ(closed.count, 1);
    // The image must be opaque again once the screen is hidden, or the next Show would start from
    // a faded one.
    EXPECT_EQ(screen->GetNode().GetComponent<engine::Image>()->Alpha(), 1);
}

TEST_F(GameStartEndUITest, AMatchOverWithinFiveSecondsKeepsItsEndScreen) {
    SetPlayers({{1, 0, "Me", false, true}, {2, 3, "Bo", true}});
    Show(MainView::GameStart, SubView::Crew);
    app.Run(2);
    // The end screen waits (a kill animation) past the start screen's five
    // seconds: the start screen stays up rather than closing into the game.
    EndWith(4);
    // Two seconds plus these four make six, so the start screen's five-second limit passes while
    // the match is already finished.
    app.Run(4);
    EXPECT_TRUE(screen->GetNode().ActiveSelf());
    EXPECT_EQ(closed.count, 0);
    Show(MainView::GameEnd, SubView::Crew);
    // Longer than the start screen's limit, to show that no timer left from the start view closes
    // the end view.
    app.Run(6);
    EXPECT_TRUE(screen->GetNode().ActiveSelf());
    EXPECT_EQ(closed.count, 0);
    EXPECT_EQ(Caption("Canvas/Label2"), "VEXOR HAS DISCONNECTED!");
}

TEST_F(GameStartEndUITest, TheEndScreenNamesEachOfTheSixReasons) {
    struct Case {
        int reason;
        const char* vexorsWon;
        const char* agentsWon;
    };
    // The two columns differ for reasons 1 and 5 alone: there the same event reads differently
    // depending on which side won.
    const Case cases[] = {
        {1, "AGENT WAS EJECTED!", "CONTAINED VEXOR!"},
        {2, "COMPLETED ALL THE TASKS!", "COMPLETED ALL THE TASKS!"},
        {3, "TOO MANY DEAD AGENTS!", "TOO MANY DEAD AGENTS!"},
        {4, "VEXOR HAS DISCONNECTED!", "VEXOR HAS DISCONNECTED!"},
        {5, "AGENT HAS DISCONNECTED!", "COMPLETED ALL THE TASKS!"},
        {6, "SABOTAGED!", "SABOTAGED!"},
    };
    SetPlayers({{1, 0, "Me", false, true}, {2, 3, "Bo", true}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EndWith(c.reason);
        // The sub-view stands for the winning side, so one reason is checked under both outcomes
        // before moving on.
        Show(MainView::GameEnd, SubView::Vexor);
        EXPECT_EQ(Caption("Canvas/Label2"), c.vexorsWon);
        Show(MainView::GameEnd, SubView::Crew);
        EXPECT_EQ(Caption("Canvas/Label2"), c.agentsWon);
    }
    // An unknown reason leaves the caption as it was.
    EndWith(9);
    Show(MainView::GameEnd, SubView::Crew);
    // This relies on the order above: the crew view was last shown with reason 6, so that row's
    // caption is the one left standing.
    EXPECT_EQ(Caption("Canvas/Label2"), "SABOTAGED!");
}

TEST_F(GameStartEndUITest, TheWinnersFillTheSlotsFromTheFrontAndALocalWinnerStandsThere) {
    // Bo, Me and Cy win as crew, in list order, while Ann is flagged as a Vexor and must be left
    // out. Winners are labelled with their id and name, as in "1.Bo".
    SetPlayers({{1, 5, "Bo"},
                {2, 2, "Ann", true},
                {3, 0, "Me", false, true},
                {4, 7, "Cy", false, false, true}});
    EndWith(2);
    Show(MainView::GameEnd, SubView::Crew);
    // Bo and the local player change places; the local one shows the name alone.
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Me", "1.Bo", "4.Cy"}));
    // The local player's label sits at -250 after the swap. The later check for -200 on the same
    // slot shows that the next Show undoes this.
    EXPECT_EQ(LastSlot().FindChild("Name")->Rect().anchoredPosition, (Vec2{0, -250}));
    engine::Node& avatars = *View().Find("Canvas/Avatars");
    engine::Node& bo = *avatars.Child(avatars.ChildCount() - 2);
    EXPECT_EQ(bo.GetComponent<engine::Image>()->color, core::Game::Constants::CharacterColors[5]);
    engine::Node& ghost = *avatars.Child(avatars.ChildCount() - 3);
    EXPECT_EQ(ghost.GetComponent<AvatarHelper>()->State, AvatarHelper::CurrentState::Ghost);
    EXPECT_EQ(ghost.GetComponent<engine::Image>()->sprite, AvatarHelper::kGhostSprite);

    // The local player lost: the winners stand alone, from the front.
    Show(MainView::GameEnd, SubView::Vexor);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"2.Ann"}));
    EXPECT_EQ(LastSlot().FindChild("Name")->Rect().anchoredPosition, (Vec2{0, -200}));

    // A local winner already in front is not moved and keeps its number.
    SetPlayers({{1, 0, "Me", false, true}, {2, 3, "Bo"}});
    Show(MainView::GameEnd, SubView::Crew);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"1.Me", "2.Bo"}));
}

// A tap on the screen, or the keys and pad button that press "FocusPress".
class GameStartEndLeaveTest : public GameStartEndUITest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(GameStartEndLeaveTest, ReturnsToTheMenuOnlyOnceTheEndAnimationIsOver) {
    // Leaving needs a scene to go to; an empty builder is enough, since the test looks at the
    // active scene's name alone.
    app.Scenes().Register("MainMenu", [](engine::Engine&) {});
    SetPlayers({{1, 0, "Me", false, true}});
    EndWith(3);
    Show(MainView::GameEnd, SubView::Vexor);
    engine::Node& root = screen->GetNode();
    engine::Node* pressed = *GetParam() ? root.FindChild(GetParam()) : &root;
    ASSERT_NE(pressed, nullptr);
    auto* button = pressed->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    button->Click();
    // The step gives a scene change time to happen. Without it the next check could pass merely
    // because the change was still pending.
    app.Step();
    EXPECT_NE(app.Scenes().ActiveScene(), "MainMenu");
    app.Run(1.5);
    EXPECT_TRUE(screen->GameEndAnimationEnded());
    EXPECT_TRUE(button->Click());
    app.Step();
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
}

INSTANTIATE_TEST_SUITE_P(TapOrKey, GameStartEndLeaveTest, ::testing::Values("", "FocusPress"));

TEST_F(GameStartEndUITest, TheWorldMakesTheScreenFromItsTemplateHiddenAndFindsItAsAMatchScreen) {
    // The template has to be registered before Instantiate can find it under kResourcePath.
    RegisterScreenPrefabs(app.GetResources());
    engine::Node& world = NewRoot("World");
    auto made = app.GetResources().Instantiate(GameStartEndUI::kResourcePath, &world);
    ASSERT_TRUE(made);
    EXPECT_FALSE(made.value()->ActiveSelf());
    // The screen is still inactive, so the search passes true and must find it all the same,
    // through the base type.
    auto* found = world.GetComponentInChildren<match::MatchStartEndScreen>(true);
    ASSERT_NE(found, nullptr);
    SetPlayers({{1, 0, "Me", false, true}});
    // These calls go to the new screen through its base type; the fixture's Show would drive the
    // fixture's own screen instead.
    found->SetView(MainView::GameStart, SubView::Vexor);
    found->Show();
    EXPECT_TRUE(made.value()->ActiveSelf());
    EXPECT_EQ(GameStartEndUI::UISubView, SubView::Vexor);
}

}  // namespace
}  // namespace vexor::hud::testing

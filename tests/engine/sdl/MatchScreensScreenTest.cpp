/*
 * Draws the reveal, end, lobby list and customization screens for one lobby of five and checks
 * them by sampled pixels, rectangles and node states. The fixture fills the player list directly
 * and catches outgoing packets in a counting sink, so a kick can be seen without a server. Each
 * window test sets the match state first, then builds and shows its screen, lets it settle for a
 * run of frames, and only then reads the layout. Colour labels are a setting shared across
 * screens, so switching them changes what is drawn afterwards. The last test needs no window and
 * checks which sprite ids count as procedural.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestDisplay.h"
#include "core/Constants.h"
#include "core/EventManager.h"
#include "customization/CustomizationManager.h"
#include "customization/PlayerCustomization.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdl/SpriteAtlas.h"
#include "engine/ui/UiLayout.h"
#include "hud/ColourLabels.h"
#include "hud/GameStartEndUI.h"
#include "hud/PlayerListUI.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;
using hud::GameStartEndUI;

// Stands in for the network: counts the packets for the kick endpoint and drops the contents of
// all of them.
struct CountKicks : protocol::GameMessageSink {
    int kicks = 0;
    void Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t>, bool) override {
        // The comparison adds 1 for a kick and 0 for other endpoints.
        kicks += endpoint == protocol::GameUDPEndpoints::KickUser;
    }
};

// The match screens in the window, as a player sees them: a lobby of five
// with hats and pets, the shipped hat configuration.
class MatchScreensScreenTest : public WindowTest {
  protected:
    void SetUp() override {
        // Opened without platform or audio services; the customization test installs its own and
        // removes them again.
        if (!OpenWindow({.platform = false, .audio = false}))
            return;
        core::EventManager::Make();
        customization::CustomizationManager::Make();
        _gm = match::GameplayManager::Make();
        _gm->GameSettings.NumVexors = 1;
        const char* names[] = {"Nova", "Bo", "Cyra", "Dax", "Eli"};
        const std::uint8_t colours[] = {0, 3, 4, 7, 10};
        // Numbers start at 1 but list positions at 0, so Bo is number 2 at PlayersList[1]. Hats
        // come out as 1, 3, 5, 7, 9 and pets as 1, 2, 0, 4, 5, so Cyra has pet number 0. Nova is
        // the local player and Dax, number 4, the Vexor.
        for (std::uint8_t n = 1; n <= 5; ++n)
            _gm->PlayersList.push_back(
                {.Number = n,
                 .ColorIndex = colours[n - 1],
                 .Vexor = n == 4,
                 .IsCurrent = n == 1,
                 .Name = names[n - 1],
                 .Left = false,
                 .Dead = false,
                 .HatNumber = static_cast<std::uint8_t>(n * 2 - 1),
                 .PetNumber = static_cast<std::uint8_t>(n % 3 == 0 ? 0 : n)});
        // The sink is a member of this fixture, so TearDown has to unset it before the fixture is
        // destroyed.
        protocol::PacketHelper::SetSink(&_sent);
    }

    void TearDown() override {
        protocol::PacketHelper::SetSink(nullptr);
        WindowTest::TearDown();
    }

    // Runs 51 frames, so that transitions can finish and clicks are handled, and names the
    // screenshot only on the last, which shows the settled screen.
    void Settle(const std::string& screenshot = {}) {
        for (int i = 0; i < 50; ++i)
            _fixture->Frame();
        _fixture->Frame(screenshot);
    }

    // A node that was not laid out fails the test by name and returns an empty rectangle, so the
    // caller carries on with zeros.
    ScreenRect RectOf(const Node& node) const {
        const UiElement* element = _fixture->GetWindow().Renderer().Layout().Find(node);
        EXPECT_NE(element, nullptr) << node.Name() << " is not drawn";
        return element ? element->rect : ScreenRect{};
    }

    // Builds the screen from its prefab and picks the view before showing it. The caller still has
    // to run frames before it reads rectangles or pixels.
    GameStartEndUI& Reveal() {
        Node& root = *_fixture->GetEngine().CreateNode("GameStartEndUI");
        GameStartEndUI::BuildPrefab(root);
        auto& screen = *root.GetComponent<GameStartEndUI>();
        screen.SetView(GameStartEndUI::MainView::GameStart, GameStartEndUI::SubView::Crew);
        screen.Show();
        return screen;
    }

    // The front avatar is the last child, as later siblings are drawn over earlier ones. The slots
    // must already exist: with no children the unsigned index would wrap.
    Node& FrontSlot(GameStartEndUI& screen) const {
        Node& avatars = *screen.CrewView()->Find("Canvas/Avatars");
        return *avatars.Child(avatars.ChildCount() - 1);
    }

    match::GameplayManager* _gm = nullptr;
    CountKicks _sent;
};

TEST_F(MatchScreensScreenTest, TheRevealShowsTheCrewWithTheLocalPlayerInFront) {
    GameStartEndUI& screen = Reveal();
    Settle("screen_reveal");
    WindowFixture& f = *_fixture;
    EXPECT_TRUE(Near(f.At(8, 8), PixelOf(hud::kit::kScreenColour), 12));
    // The caption lines in white and red above the crowd.
    EXPECT_GT(f.CountNear(170, 60, 300, 50, {255, 255, 255}, 60), 40);
    // The local player, in red, at the front and centre; a hat above it.
    Node& front = FrontSlot(screen);
    const ScreenRect body = RectOf(front);
    EXPECT_NEAR(body.Center().x, 320, 2);
    const Pixel red = PixelOf(core::Game::Constants::CharacterColors[0]);
    // Looks at the left half of the body between 50% and 80% of its height and asks for over 40
    // reddish pixels, so outlines and shading do not matter as they would for a single point.
    EXPECT_GT(f.CountNear(body.x, body.y + body.h * 0.5f, body.w * 0.5f, body.h * 0.3f, red, 30),
              40);
    const ScreenRect hat = RectOf(*front.FindChild("Hat"));
    EXPECT_LT(hat.Center().y, body.Center().y);
    // Every player shown; the slots beyond them stay empty.
    int shown = 0;
    Node& avatars = *screen.CrewView()->Find("Canvas/Avatars");
    // Counts active slots, not children, since unused slots remain in the tree.
    for (std::size_t i = 0; i < avatars.ChildCount(); ++i)
        shown += avatars.Child(i)->ActiveSelf();
    EXPECT_EQ(shown, 5);
}

TEST_F(MatchScreensScreenTest, WithColourLabelsTheBodiesCarryPatternsAndNames) {
    // Has to be set before the screen is shown, as the labels are applied to what Show fills in.
    hud::ColourLabels::SetEnabled(true);
    GameStartEndUI& screen = Reveal();
    Settle("screen_reveal_labels");
    Node& front = FrontSlot(screen);
    EXPECT_TRUE(front.FindChild("Pattern")->ActiveSelf());
    // Fewer pixels of the plain body colour: the pattern's ink covers part.
    const ScreenRect body = RectOf(front);
    const Pixel red = PixelOf(core::Game::Constants::CharacterColors[0]);
    WindowFixture& f = *_fixture;
    const int plain =
        f.CountNear(body.x, body.y + body.h * 0.5f, body.w * 0.5f, body.h * 0.3f, red, 30);
    // The comparison picture comes from the same screen shown again without labels, measured over
    // the same rectangle, so the pattern is the only intended difference.
    hud::ColourLabels::SetEnabled(false);
    screen.Show();
    Settle();
    // Integer form of "less than 90%": if the unlabelled body has 100 matching pixels, the
    // labelled one may have at most 89.
    EXPECT_LT(
        plain * 10,
        f.CountNear(body.x, body.y + body.h * 0.5f, body.w * 0.5f, body.h * 0.3f, red, 30) * 9);
}

TEST_F(MatchScreensScreenTest, TheHostsLobbyListHasKickButtonsButNotOnItsOwnCard) {
    // Set before the panel is built, so that it comes up as the host's version.
    _gm->IsHost = true;
    Node& layer = *hud::CreatePopupLayer(_fixture->GetEngine());
    Node& root = *layer.CreateChild("PlayerListUI");
    hud::PlayerListUI::BuildPrefab(root);
    auto& panel = *root.GetComponent<hud::PlayerListUI>();
    Settle("screen_player_list");
    WindowFixture& f = *_fixture;
    const Pixel danger{219, 51, 56};
    const ScreenRect own = RectOf(*panel.Card(1));
    // The right 30% of the host's own card must hold no pixel of the button's red, which proves
    // the absence by picture and not by node.
    EXPECT_EQ(f.CountNear(own.x + own.w * 0.7f, own.y, own.w * 0.3f, own.h, danger, 30), 0);
    Node& kick = *hud::PlayerListUI::KickButton(*panel.Card(2));
    const ScreenRect button = RectOf(kick);
    // Sampled 3 pixels in from the left edge, halfway down, to stay clear of whatever is drawn in
    // the button's middle.
    EXPECT_TRUE(Near(f.At(button.x + 3, button.y + button.h / 2), danger, 30));
    // Each card shows its colour.
    const ScreenRect swatch = RectOf(*panel.Card(2)->Child(2)->Child(0));
    // Card 2 is Bo's, whose colour index is 3.
    EXPECT_TRUE(Near(f.At(swatch.Center().x, swatch.Center().y),
                     PixelOf(core::Game::Constants::CharacterColors[3]), 30));

    f.Click(button.Center().x, button.Center().y);
    Settle("screen_player_list_kicked");
    // One click must give exactly one packet, and the card must outlive it because sending the
    // request does not remove the player locally.
    EXPECT_EQ(_sent.kicks, 1);
    EXPECT_NE(panel.Card(2), nullptr) << "the card waits for the server's word";
}

TEST_F(MatchScreensScreenTest, TheEndScreenShowsTheWinnersWithTheReason) {
    _gm->PlayersList[1].Dead = true;  // Bo, a ghost among the winners
    _gm->SetState(match::GameplayManager::State::Finished);
    // Names number 4, Dax, as the Vexor, which leaves Nova, Bo, Cyra and Eli as the winning crew.
    _gm->GameEndData = std::make_shared<core::EventGameEndData>(std::vector<std::uint8_t>{4}, 1, 1);
    Node& root = *_fixture->GetEngine().CreateNode("GameStartEndUI");
    GameStartEndUI::BuildPrefab(root);
    auto& screen = *root.GetComponent<GameStartEndUI>();
    screen.SetView(GameStartEndUI::MainView::GameEnd, GameStartEndUI::SubView::Crew);
    screen.Show();
    Settle("screen_end_crew");
    WindowFixture& f = *_fixture;
    EXPECT_GT(f.CountNear(170, 70, 300, 30, {255, 255, 255}, 60), 40);  // "CONTAINED VEXOR!"
    Node& avatars = *screen.CrewView()->Find("Canvas/Avatars");
    const ScreenRect front = RectOf(*avatars.Child(avatars.ChildCount() - 1));
    EXPECT_GT(f.CountNear(front.x, front.y + front.h * 0.5f, front.w * 0.5f, front.h * 0.3f,
                          PixelOf(core::Game::Constants::CharacterColors[0]), 30),
              40);
    // Each winner's name hangs just under its feet, not halfway down to the next row.
    for (std::size_t i = avatars.ChildCount() - 3; i < avatars.ChildCount(); ++i) {
        const Node& slot = *avatars.Child(i);
        const ScreenRect body = RectOf(slot);
        // Distance from the bottom of the body to the top of the name, negative if they overlap.
        // For a body 100 pixels high, anything from -10 to just under 30 passes.
        const float gap = RectOf(*slot.FindChild("Name")).y - (body.y + body.h);
        EXPECT_GE(gap, -body.h * 0.1f) << slot.Name();
        EXPECT_LT(gap, body.h * 0.3f) << slot.Name();
    }
    // The ghost is see-through: its blue is mixed with the dark backdrop.
    const ScreenRect ghost = RectOf(*avatars.Child(avatars.ChildCount() - 2));
    const Pixel blue = PixelOf(core::Game::Constants::CharacterColors[3]);
    // Two checks together: no pixel may be close to the full blue, yet over 20 must be close to
    // the darker mix. The first alone would also pass if the ghost were not drawn at all.
    EXPECT_EQ(f.CountNear(ghost.x, ghost.y + ghost.h * 0.4f, ghost.w, ghost.h * 0.3f, blue, 20), 0);
    EXPECT_GT(
        f.CountNear(ghost.x, ghost.y + ghost.h * 0.4f, ghost.w, ghost.h * 0.3f, {8, 33, 145}, 40),
        20);
}

TEST_F(MatchScreensScreenTest, TheCustomizationPopupMarksTheTakenColoursAndShowsTheWardrobe) {
    // Installed before the prefabs and the scene are set up, because this fixture's window was
    // opened without either service.
    PlatformServices::SetCurrent(std::make_unique<PlatformHeadless>());
    AudioBackend::SetCurrent(std::make_unique<AudioNullBackend>());
    TestApplication& app = _fixture->App();
    hud::RegisterPopupPrefabs(app.GetResources());
    customization::PlayerCustomization::RegisterPrefab(app.GetResources());
    app.Scenes().Register("Game", [](Engine& engine) { hud::CreatePopupLayer(engine); });
    auto* popups = hud::PopupManager::Make();
    // Loading the scene creates the popup layer, so it has to come before Open.
    ASSERT_TRUE(app.Scenes().Load("Game"));
    _fixture->Frame();
    // A reference to the data object the popup class keeps ready; it is filled from the current
    // match before being handed to Open.
    auto& data = customization::PlayerCustomization::PreAllocData();
    customization::PlayerCustomization::FillFromMatch(*data);
    popups->Open(hud::PopupManager::Popup::PlayerCustomization, data);
    Settle("popup_customization");
    auto* popup = dynamic_cast<customization::PlayerCustomization*>(
        popups->GetPopup(hud::PopupManager::Popup::PlayerCustomization));
    ASSERT_NE(popup, nullptr);
    WindowFixture& f = *_fixture;
    // Bo's blue is crossed out in red; the player's own red is framed in the accent.
    const ScreenRect taken = RectOf(*popup->ColorSlot(3)->Child(2));
    EXPECT_GT(f.CountNear(taken.x, taken.y, taken.w, taken.h, {219, 51, 56}, 40), 10);
    const ScreenRect own = RectOf(*popup->ColorSlot(0));
    // One pixel inside the left edge, halfway down, falls on the frame and not on the swatch.
    EXPECT_TRUE(Near(f.At(own.x + 1, own.Center().y), PixelOf(hud::kit::kAccentColour), 40));
    // The colour-names switch, pressed as a player would.
    const ScreenRect labels = RectOf(*popup->GetNode().Find("Body/Tabs/Colours/ColourLabels"));
    f.Click(labels.Center().x, labels.Center().y);
    Settle("popup_customization_labels");
    // The click must change the shared setting and also the open popup, whose swatches gain their
    // pattern without being reopened.
    EXPECT_TRUE(hud::ColourLabels::Enabled());
    EXPECT_TRUE(popup->ColorSlot(3)->Child(1)->FindChild("Pattern")->ActiveSelf());
    // The popup opens on the colours, so only the other two tabs are clicked. Hats come first and
    // pets last, which leaves the pets tab open for the check after the loop.
    for (int tab : {1, 2}) {
        Node* button = popup->GetNode().Find("Body/Header/Tab" + std::to_string(tab));
        ASSERT_NE(button, nullptr);
        const ScreenRect r = RectOf(*button);
        f.Click(r.Center().x, r.Center().y);
        Settle(tab == 1 ? "popup_customization_hats" : "popup_customization_pets");
    }
    // ActiveInHierarchy also needs every parent active, so it proves that the tab is showing and
    // not merely that the slot is switched on.
    EXPECT_TRUE(popup->PetSlot(1)->ActiveInHierarchy());
    PlatformServices::SetCurrent(nullptr);
    AudioBackend::SetCurrent(nullptr);
}

TEST(SpriteAtlasIds, EveryHatAndPetOfTheCustomizationIsProcedural) {
    engine::TestApplication app;
    auto* manager = customization::CustomizationManager::Make();
    // Stops here if no hats were loaded, since the loop below would otherwise pass without
    // checking anything.
    ASSERT_GT(manager->HatCount(), 0);
    for (int hat = 0; hat < manager->HatCount(); ++hat)
        EXPECT_TRUE(SpriteAtlas::IsProcedural(manager->GetSpriteForHat(hat))) << hat;
    for (int pet = 0; pet < customization::CustomizationManager::kPetCount; ++pet)
        EXPECT_TRUE(SpriteAtlas::IsProcedural(manager->GetSpriteForPet(pet))) << pet;
    // Each colour has a pattern for both shapes, the swatch and the avatar, and each of those ids
    // must be recognised.
    for (int colour = 0; colour < hud::ColourLabels::kColourCount; ++colour)
        for (auto shape : {hud::ColourLabels::Shape::Swatch, hud::ColourLabels::Shape::Avatar})
            EXPECT_TRUE(SpriteAtlas::IsProcedural(hud::ColourLabels::PatternSprite(colour, shape)));
    EXPECT_TRUE(SpriteAtlas::IsProcedural("ghost"));
    // Ids with a known prefix are still refused when the number does not fit: zero, a leading
    // zero, or a pattern number that is not accepted.
    EXPECT_FALSE(SpriteAtlas::IsProcedural("hat0"));
    EXPECT_FALSE(SpriteAtlas::IsProcedural("hat01"));
    EXPECT_FALSE(SpriteAtlas::IsProcedural("pattern13"));
}

}  // namespace
}  // namespace vexor::engine::sdl::test

/*
 * Drives the customization popup as a player would: tests press slot buttons, read the requests
 * recorded in messages.sent, and feed encoded server answers back through gm->OnMessage. The
 * fixture registers prefabs, loads a scene with a popup layer and seats two players; Open then
 * fills the popup's data from the match before showing it. The checks follow the locks held while
 * an answer is awaited, the marks on taken colours, the preview, and the stored choice that is
 * asked for again in the next room.
 */
#include "customization/PlayerCustomization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MatchScreenTest.h"
#include "core/EventNames.h"
#include "customization/CustomizationManager.h"
#include "customization/StoredCustomization.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "schema/game_generated.h"

namespace vexor::customization {
namespace {

using hud::PopupManager;
using protocol::GameUDPEndpoints;
using Bytes = std::vector<std::uint8_t>;

// Build creates the root table in the builder it is given and returns its offset. The bytes are
// copied out because the builder frees its buffer on return.
template <typename Build>
Bytes Finish(Build build) {
    flatbuffers::FlatBufferBuilder fbb(64);
    fbb.Finish(build(fbb));
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// The popup in a game scene, over a lobby of the local player (1, colour 0)
// and Bo (2, colour 3); the server's answers go through the match.
class PlayerCustomizationTest : public hud::testing::MatchScreenTest {
  protected:
    PlayerCustomizationTest() {
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        engine::AudioBackend::SetCurrent(std::make_unique<engine::AudioNullBackend>());
        hud::RegisterPopupPrefabs(app.GetResources());
        PlayerCustomization::RegisterPrefab(app.GetResources());
        // The scene has to be registered under its name before Load("Game") below can find it.
        app.Scenes().Register("Game", [](engine::Engine& e) { hud::CreatePopupLayer(e); });
        manager = CustomizationManager::Make();
        popups = PopupManager::Make();
        EXPECT_TRUE(app.Scenes().Load("Game"));
        app.Step();
        SetPlayers({{1, 0, "Me", false, true}, {2, 3, "Bo"}});
    }

    // Both services are process-wide and would outlive the fixture, so they are cleared here. This
    // body runs before the base class is torn down, while app still exists.
    ~PlayerCustomizationTest() override {
        engine::PlatformServices::SetCurrent(nullptr);
        engine::AudioBackend::SetCurrent(nullptr);
    }

    PlayerCustomization& Open() {
        // PreAllocData gives access to one shared data object: it is filled from the match here
        // and handed to the popup on the next line, so the fill must come first and the players
        // must already be set.
        PlayerCustomization::FillFromMatch(*PlayerCustomization::PreAllocData());
        popups->Open(PopupManager::Popup::PlayerCustomization, PlayerCustomization::PreAllocData());
        app.Step();
        auto* popup = dynamic_cast<PlayerCustomization*>(
            popups->GetPopup(PopupManager::Popup::PlayerCustomization));
        EXPECT_NE(popup, nullptr);
        return *popup;
    }

    // Acceptance and refusal have the same form, since the answer just states the colour the
    // player has now. After a request for 5, colour 5 means yes and the old colour 0 means no.
    void ColourAnswer(std::uint8_t initiator, std::uint8_t player, std::uint8_t colour) {
        gm->OnMessage(GameUDPEndpoints::PlayerCustomize, Finish([&](auto& fbb) {
                          return UDPPackets::CreatePlayerCustomizeResponse(fbb, initiator, player,
                                                                           colour);
                      }),
                      0);
    }

    // The helper takes hat before pet, while the generated builder takes pet before hat. Both are
    // plain numbers, so a swap would compile unnoticed.
    void HatPetAnswer(std::uint8_t player, std::uint8_t hat, std::uint8_t pet) {
        gm->OnMessage(GameUDPEndpoints::PlayerHatPetCustomize, Finish([&](auto& fbb) {
                          return UDPPackets::CreatePlayerHatPetCustomizeResponse(fbb, player, pet,
                                                                                 hat);
                      }),
                      0);
    }

    std::vector<int> ColoursAsked() const {
        std::vector<int> asked;
        for (const auto& m : messages.sent)
            if (m.endpoint == GameUDPEndpoints::PlayerCustomize)
                asked.push_back(
                    flatbuffers::GetRoot<UDPPackets::PlayerCustomize>(m.payload.data())->Color());
        return asked;
    }

    // "hat/pet" of every hat and pet request.
    std::vector<std::string> HatsPetsAsked() const {
        std::vector<std::string> asked;
        for (const auto& m : messages.sent)
            if (m.endpoint == GameUDPEndpoints::PlayerHatPetCustomize) {
                auto* r = flatbuffers::GetRoot<UDPPackets::PlayerHatPetCustomize>(m.payload.data());
                asked.push_back(std::to_string(r->HatIndex()) + "/" +
                                std::to_string(r->PetIndex()));
            }
        return asked;
    }

    // False for a missing slot, otherwise what Click reports. Many tests ignore the result and
    // judge a press by the requests it sent.
    static bool Press(engine::Node* slot) {
        return slot && slot->GetComponent<engine::Button>()->Click();
    }

    // The header's tab `index`: 0 colours, 1 hats, 2 pets.
    static void OpenTab(PlayerCustomization& popup, int index) {
        EXPECT_TRUE(Press(popup.GetNode().Find("Body/Header/Tab" + std::to_string(index))));
    }

    // Slot layers are found by child position: in a colour slot 2 is the taken mark and 3 the
    // progress bar, while in a hat slot 3 marks the hat being worn. Reordering a slot's children
    // breaks these checks.
    static bool TakenMark(const PlayerCustomization& popup, int colour) {
        return popup.ColorSlot(colour)->Child(2)->ActiveSelf();
    }

    CustomizationManager* manager = nullptr;
    PopupManager* popups = nullptr;
};

TEST_F(PlayerCustomizationTest, AColourSomeoneWearsCannotBeAskedFor) {
    PlayerCustomization& popup = Open();
    EXPECT_TRUE(TakenMark(popup, 3));
    EXPECT_FALSE(TakenMark(popup, 4));
    Press(popup.ColorSlot(3));  // Bo's
    Press(popup.ColorSlot(0));  // the player's own
    // Both presses are dropped inside the popup: no request leaves and no lock is taken, so there
    // is no answer to wait for.
    EXPECT_TRUE(ColoursAsked().empty());
    EXPECT_FALSE(popup.Busy());
}

TEST_F(PlayerCustomizationTest, AColourTheServerRefusesUnlocksThePopupOnItsAnswer) {
    PlayerCustomization& popup = Open();
    Press(popup.ColorSlot(5));
    Press(popup.ColorSlot(6));  // locked: the first awaits its answer
    // The second press is discarded, not queued: 6 is requested only once it is pressed again at
    // the end of the test.
    EXPECT_EQ(ColoursAsked(), std::vector<int>{5});
    EXPECT_TRUE(popup.Busy());
    EXPECT_TRUE(popup.ColorSlot(5)->Child(3)->ActiveSelf());  // the progress bar
    popup.OnClickBack();
    // Back is ignored while the colour answer is pending, so the popup stays open.
    EXPECT_TRUE(popups->IsOpen(PopupManager::Popup::PlayerCustomization));

    // Someone got 5 first: the server answers only us, with our old colour.
    ColourAnswer(1, 1, 0);
    // The answer ends the wait even though it brings colour 0 instead of 5. Slot 5 stays unmarked
    // because nobody in this lobby wears it.
    EXPECT_FALSE(popup.Busy());
    EXPECT_EQ(popup.Shown()->ColorIndex, 0);
    EXPECT_FALSE(TakenMark(popup, 5));
    // The lock ends with the answer, but the cooldown runs on its own time. The extra 0.1 s
    // carries the run past the limit before the bar is checked and the next colour pressed.
    app.Run(PlayerCustomization::kCooldownSeconds + 0.1);
    EXPECT_FALSE(popup.ColorSlot(5)->Child(3)->ActiveSelf());
    Press(popup.ColorSlot(6));
    EXPECT_EQ(ColoursAsked(), (std::vector<int>{5, 6}));
}

TEST_F(PlayerCustomizationTest, ARequestWithoutAnswerDoesNotLeaveThePopupLocked) {
    PlayerCustomization& popup = Open();
    Press(popup.ColorSlot(5));
    OpenTab(popup, 2);
    // Colour and hat/pet requests have separate locks, so this press is accepted while the colour
    // request is still open.
    Press(popup.PetSlot(2));
    ASSERT_TRUE(popup.Busy());
    ASSERT_TRUE(popup.BusyHatPet());
    // No answer is delivered in this test, so only the popup's own time limit can release the two
    // locks and let Back close it.
    app.Run(PlayerCustomization::kAnswerSeconds + 0.1);
    EXPECT_FALSE(popup.Busy());
    EXPECT_FALSE(popup.BusyHatPet());
    popup.OnClickBack();
    EXPECT_FALSE(popups->IsOpen(PopupManager::Popup::PlayerCustomization));
}

TEST_F(PlayerCustomizationTest, AColourTakenWhileOpenIsMarkedAtOnce) {
    PlayerCustomization& popup = Open();
    ColourAnswer(2, 2, 7);
    // Bo moves from 3 to 7, so one mark appears and the other goes. No frame is stepped in
    // between: the answer itself updates the slots.
    EXPECT_TRUE(TakenMark(popup, 7));
    EXPECT_FALSE(TakenMark(popup, 3));
}

TEST_F(PlayerCustomizationTest, ThePreviewWearsTheHatAtItsPopupPlacement) {
    // Hat number 5 is index 4, so the shipped configuration needs at least five hats for this
    // test.
    ASSERT_GE(manager->HatCount(), 5);
    PlayerCustomization& popup = Open();
    EXPECT_FALSE(popup.HatPreview()->ActiveSelf());
    // Hat numbers in messages count from 1 and 0 means no hat, so 5 is looked up as index 4 below
    // and the final answer of 0 hides the preview.
    HatPetAnswer(1, 5, 0);
    engine::Node& hat = *popup.HatPreview();
    ASSERT_TRUE(hat.ActiveSelf());
    EXPECT_EQ(hat.GetComponent<engine::Image>()->sprite, "hat5");
    const auto placement = manager->GetUITransformForHat(4);
    EXPECT_EQ(hat.Rect().anchoredPosition, (Vec2{placement.X, placement.Y}));
    // The preview is mirrored: x takes the negated scale while y keeps it.
    EXPECT_EQ(hat.LocalScale().x, -placement.Scale);
    EXPECT_EQ(hat.LocalScale().y, placement.Scale);
    HatPetAnswer(1, 0, 0);
    EXPECT_FALSE(popup.HatPreview()->ActiveSelf());
}

TEST_F(PlayerCustomizationTest, ThreeHatPressesAskThriceAndTheLastAnswerIsShown) {
    PlayerCustomization& popup = Open();
    OpenTab(popup, 1);
    for (int hat : {1, 2, 3})
        Press(popup.HatSlot(hat));
    // Unlike colours, hats can be pressed again while an answer is pending. Each request also
    // carries the current pet, here 0.
    EXPECT_EQ(HatsPetsAsked(), (std::vector<std::string>{"1/0", "2/0", "3/0"}));
    for (std::uint8_t hat : {1, 2, 3})
        HatPetAnswer(1, hat, 0);
    // The answers are applied in order, so 1 and 2 are worn in passing and only slot 3 keeps its
    // mark.
    EXPECT_EQ(popup.Shown()->HatNumber, 3);
    EXPECT_TRUE(popup.HatSlot(3)->Child(3)->ActiveSelf());
    EXPECT_FALSE(popup.HatSlot(1)->Child(3)->ActiveSelf());
}

TEST_F(PlayerCustomizationTest, TheAcceptedColourAndPetAreAskedForAgainInTheNextRoom) {
    PlayerCustomization& popup = Open();
    Press(popup.ColorSlot(6));
    ColourAnswer(1, 1, 6);
    OpenTab(popup, 2);
    EXPECT_TRUE(Press(popup.PetSlot(2)));
    // Only pet 2 was pressed, yet the answer also brings hat 4. It is kept too, which is why the
    // next room is asked for "4/2".
    HatPetAnswer(1, 4, 2);
    auto& settings = engine::Settings::Current();
    // The default of -1 sets a missing key apart from a stored 0, which is a real colour.
    EXPECT_EQ(settings.GetInt(StoredCustomization::kColorKey, -1), 6);
    EXPECT_EQ(settings.GetInt(StoredCustomization::kPetKey, -1), 2);

    // The next room seats the player in colour 1 with no pet.
    messages.sent.clear();
    // With the earlier requests cleared, what is recorded from here on comes from the join alone.
    SetPlayers({{1, 1, "Me", false, true}, {2, 6, "Bo"}});
    core::EventManager::i()->Dispatch(core::EventNames::PlayerJoined, 1);
    EXPECT_EQ(ColoursAsked(), std::vector<int>{6});
    EXPECT_EQ(HatsPetsAsked(), std::vector<std::string>{"4/2"});
    // Bo wears 6 there: the refusal keeps the wish for the room after.
    ColourAnswer(1, 1, 1);
    // An answer that differs from the wish is not stored: colour 1 is worn in this room while 6
    // stays in the settings.
    EXPECT_EQ(settings.GetInt(StoredCustomization::kColorKey, -1), 6);
}

}  // namespace
}  // namespace vexor::customization

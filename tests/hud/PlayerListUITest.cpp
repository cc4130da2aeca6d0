/*
 * Tests the player list panel: which cards it shows, who may kick whom, how a kick request waits
 * for its answer, and how the panel slides. Lobby sets the host flag and three players and only
 * then builds the panel. From there, changes come either through the model and the event bus or
 * through presses on a card's button, and kicks are judged by the messages recorded. The checks
 * reach into cards by child index, so reordering the card prefab breaks them.
 */
#include "hud/PlayerListUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MatchScreenTest.h"
#include "core/Constants.h"
#include "core/EventNames.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/ColourLabels.h"
#include "schema/game_generated.h"

namespace vexor::hud::testing {
namespace {

namespace Names = core::EventNames;
using core::Game::Constants;

class PlayerListUITest : public MatchScreenTest {
  protected:
    void Build() {
        engine::Node& root = NewRoot("PlayerListUI");
        PlayerListUI::BuildPrefab(root);
        panel = root.GetComponent<PlayerListUI>();
        // Runs slightly past the slide, so tests start with the panel at rest.
        app.Run(PlayerListUI::kShowSeconds + 0.05);  // it slides in as it is made
    }

    void Lobby(bool host) {
        gm->IsHost = host;
        // Player 1 is the local one. The colours 0, 3 and 5 differ, so a card that took another's
        // colour would be noticed.
        SetPlayers({{1, 0, "Me", false, true}, {2, 3, "Bo"}, {3, 5, "Cy"}});
        Build();
    }

    bool KickShown(int id) const {
        // Asks for visibility through the whole hierarchy. The card must exist, as the pointer is
        // used unchecked here and in Kick.
        return PlayerListUI::KickButton(*panel->Card(id))->ActiveInHierarchy();
    }

    engine::Button& Kick(int id) const {
        return *PlayerListUI::KickButton(*panel->Card(id))->GetComponent<engine::Button>();
    }

    std::vector<int> Kicked() const {
        std::vector<int> numbers;
        // The endpoint is tested before the bytes are read, because only a KickUser payload holds
        // a KickUser table. Repeated kicks of one player are kept, so sizes count requests.
        for (const auto& m : messages.sent)
            if (m.endpoint == protocol::GameUDPEndpoints::KickUser)
                numbers.push_back(
                    flatbuffers::GetRoot<UDPPackets::KickUser>(m.payload.data())->PlayerNumber());
        return numbers;
    }

    void Leave(int number, bool kicked) {
        // The model loses the player before the event is sent, as a handler may look at the list.
        // Calling this again for a player already gone erases nothing but still sends the event.
        std::erase_if(gm->PlayersList, [&](const auto& p) { return p.Number == number; });
        core::EventManager::i()->Dispatch(
            Names::PlayerDisconnected,
            std::make_shared<core::EventPlayerDisconnectData>(number, kicked, "", 0));
    }

    PlayerListUI* panel = nullptr;
};

TEST_F(PlayerListUITest, OnlyTheHostSeesKickButtonsAndNeverOnItsOwnCard) {
    struct Case {
        bool host;
        bool others;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.host ? "host" : "guest");
        Lobby(c.host);
        ASSERT_EQ(panel->CardCount(), 3u);
        EXPECT_FALSE(KickShown(1));
        EXPECT_EQ(KickShown(2), c.others);
        EXPECT_EQ(KickShown(3), c.others);
        // A guest's press, were the button reachable, sends nothing.
        panel->RemovePlayer(2);
        // For the host one kick was sent, so the list is not empty and both sides are false; for
        // the guest both are true.
        EXPECT_EQ(Kicked().empty(), !c.host);
        panel->GetNode().Destroy();
        app.Step();
        // Without this the host's kick would still be recorded in the guest's pass, where none is
        // expected.
        messages.sent.clear();
    }
}

TEST_F(PlayerListUITest, ANewHostGetsTheKickButtons) {
    Lobby(false);
    gm->IsHost = true;  // the host left; the match named this player
    // No event announces the change, so one frame has to be enough for the panel to notice the
    // flag.
    app.Step();
    EXPECT_TRUE(KickShown(2));
    EXPECT_FALSE(KickShown(1));
}

TEST_F(PlayerListUITest, KickingOneselfIsRefusedAndTheCardStays) {
    Lobby(true);
    // Calls the panel directly, since the button on one's own card is hidden: the refusal must not
    // depend on the button alone.
    panel->RemovePlayer(1);
    EXPECT_TRUE(Kicked().empty());
    EXPECT_NE(panel->Card(1), nullptr);
}

TEST_F(PlayerListUITest, AKickTheServerRefusesLeavesTheCardAndTheButtonComesBack) {
    Lobby(true);
    EXPECT_TRUE(Kick(2).Click());
    // The press only sends a request. The card waits for the server, and the button is disabled
    // meanwhile.
    EXPECT_EQ(Kicked(), std::vector<int>{2});
    EXPECT_NE(panel->Card(2), nullptr);
    EXPECT_FALSE(Kick(2).interactable);
    Kick(2).Click();  // a second press while waiting sends nothing more
    EXPECT_EQ(Kicked().size(), 1u);
    // No answer arrives within the waiting time, which counts as a refusal and frees the button
    // again.
    app.Run(PlayerListUI::kKickAnswerSeconds + 0.1);
    ASSERT_NE(panel->Card(2), nullptr);
    EXPECT_TRUE(Kick(2).interactable);

    // Accepted: the server's "g-pd" takes the card; a second one changes nothing.
    Kick(2).Click();
    Leave(2, true);
    // The repeated departure must not take another card: three cards less one leaves two.
    Leave(2, true);
    app.Step();
    EXPECT_EQ(panel->Card(2), nullptr);
    EXPECT_EQ(panel->CardCount(), 2u);
}

TEST_F(PlayerListUITest, CardsFollowJoinsAndColourChanges) {
    Lobby(true);
    // The list gets its entry first, because the event carries nothing but the number 4.
    gm->PlayersList.push_back({.Number = 4, .ColorIndex = 8, .Name = "Dan"});
    core::EventManager::i()->Dispatch(Names::PlayerJoined, 4);
    ASSERT_NE(panel->Card(4), nullptr);
    EXPECT_TRUE(KickShown(4));
    EXPECT_EQ(panel->Card(4)->Child(3)->GetComponent<engine::Text>()->text, "Dan");
    EXPECT_EQ(panel->Card(4)->Child(4)->Child(0)->GetComponent<engine::Text>()->text, "4");

    // The test leaves the list entry as it was; the event brings colour 10 for player 3, and the
    // other two cards must keep theirs.
    core::EventManager::i()->Dispatch(
        Names::PlayerCustomized, std::make_shared<core::EventPlayerCustomizedData>(3, 3, 10, 5));
    const auto colour = [&](int id) {
        return panel->Card(id)->Child(2)->Child(0)->GetComponent<engine::Image>()->color;
    };
    EXPECT_EQ(colour(3), Constants::CharacterColors[10]);
    EXPECT_EQ(colour(2), Constants::CharacterColors[3]);
    EXPECT_EQ(colour(4), Constants::CharacterColors[8]);
    // Cards are toggles of one group.
    auto* toggle = panel->Card(2)->GetComponent<engine::Toggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_NE(toggle->Group(), nullptr);
}

TEST_F(PlayerListUITest, WithColourLabelsACardNamesItsColourAndShowsItsPattern) {
    // Switched on before the cards are built, so they are made with labels from the start.
    ColourLabels::SetEnabled(true);
    Lobby(false);
    engine::Node& card = *panel->Card(2);
    EXPECT_EQ(card.Child(3)->GetComponent<engine::Text>()->text, "Bo (Blue)");
    engine::Node* pattern = card.Child(2)->Child(0)->FindChild("Pattern");
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->ActiveSelf());
    // Pattern sprites are numbered from one: Bo's colour index 3 gives pattern4.
    EXPECT_EQ(pattern->GetComponent<engine::Image>()->sprite, "pattern4");
}

TEST_F(PlayerListUITest, ThePanelSlidesInFromTheRightAndOutAgain) {
    Lobby(true);
    engine::Node& node = panel->GetNode();
    // Read after Build has let the slide finish, so this is the true resting place.
    const Vec2 rest = node.Rect().anchoredPosition;
    node.SetActive(false);
    node.SetActive(true);
    // Checked without a step: activation itself must move the panel out, or it would show at rest
    // for one frame.
    EXPECT_EQ(node.Rect().anchoredPosition.x, PlayerListUI::kOffscreenX);
    app.Run(PlayerListUI::kShowSeconds + 0.05);
    EXPECT_EQ(node.Rect().anchoredPosition, rest);
    panel->Hide();
    // The two runs bracket the end of the slide, 0.1 seconds before and 0.1 after. The node has to
    // stay active until then, as it is still moving.
    app.Run(PlayerListUI::kHideSeconds - 0.1);
    EXPECT_TRUE(node.ActiveSelf());
    app.Run(0.2);
    EXPECT_FALSE(node.ActiveSelf());
}

}  // namespace
}  // namespace vexor::hud::testing

/*
 * Follows a key from the stored settings to the HUD button it presses and on to the message sent.
 * Press looks the key up in the current bindings and feeds the button names to the UI input, while
 * Badge reads the key drawn on a button. The last test checks the binding rules on their own,
 * without a HUD.
 */
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "engine/ui/InputEvent.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiLayout.h"
#include "hud/ActionBindings.h"

namespace vexor::hud {
namespace {

using Kind = core::EntityType;

class HudBindingsTest : public testing::HudTest {
  protected:
    // The key as the window reports it: the names of the buttons it may
    // press, from the bindings in the settings.
    void Press(const std::string& key) {
        // The bindings are loaded anew for each press, so a remapped key works at once. A key
        // bound to nothing still goes through the input, with an empty list.
        const auto table = ActionBindings::Keys(ActionBindings::Load(engine::Settings::Current()));
        const auto names = table.find(key);
        std::vector<std::string> pressed =
            names == table.end() ? std::vector<std::string>{} : names->second;
        // The layout is built from the present tree, so a button hidden or dimmed since the last
        // press is treated as it now stands.
        engine::UiLayout layout;
        layout.Build(app.GetEngine(), {1280, 720}, {});
        engine::UiInput input;
        input.Handle(engine::KeyEvent{.shortcut = pressed}, layout);
    }

    std::string Badge(std::string_view button) {
        engine::Node* node = ui->parts.screen.Get()->Find("Gameplay/VexorActions/" +
                                                          std::string(button) + "/Badge/Key");
        // A missing badge gives "?", which turns into a failed comparison instead of a crash.
        return node ? node->GetComponent<engine::Text>()->text : "?";
    }
};

TEST_F(HudBindingsTest, AKeyPressesTheButtonItIsBoundTo) {
    StartGame(true);
    // A Vexor starts with the kill button cooling down, and a press would then be ignored.
    ui->buttons.kill.Get()->DeactivateCooldown();
    Sense(true, Kind::Player, 3, Object("Victim", 1, 0));
    EXPECT_EQ(Badge("KillButton"), "Q");
    Press("Q");
    EXPECT_EQ(sink.LastPlayer<UDPPackets::KillPlayer>(protocol::GameUDPEndpoints::KillPlayer), 3);
}

TEST_F(HudBindingsTest, ARemappedKeyIsStoredShownAndPresses) {
    StartGame(true);
    engine::Settings& settings = engine::Settings::Current();
    ASSERT_TRUE(ActionBindings::SetKey(settings, "KillButton", "K"));
    // Storing the key changes what Press finds, but the badge is redrawn from the bindings passed
    // in here.
    ui->ShowBindings(ActionBindings::Load(settings));
    EXPECT_EQ(Badge("KillButton"), "K");
    ui->buttons.kill.Get()->DeactivateCooldown();
    Sense(true, Kind::Player, 3, Object("Victim", 1, 0));
    // The old key must be free after the remap, so nothing may be sent although the victim is in
    // reach.
    Press("Q");
    EXPECT_TRUE(sink.sent.empty());
    Press("K");
    EXPECT_EQ(sink.LastPlayer<UDPPackets::KillPlayer>(protocol::GameUDPEndpoints::KillPlayer), 3);
}

TEST_F(HudBindingsTest, AHiddenOrDimmedButtonIgnoresItsKey) {
    StartGame(false);
    Press("E");  // the use button, dimmed: nothing in reach
    Sense(true, Kind::EmergencyButton, 0, Object("Emergency", 1, 0));
    Press("Q");  // an agent has no kill button
    EXPECT_TRUE(sink.sent.empty());
    bool asked = false;
    ui->links.showEmergencyPopup = [&] { asked = true; };
    // The emergency button is in reach, so this press must work. It shows that the silence before
    // it came from the buttons' state and not from dead input.
    Press("B");
    EXPECT_TRUE(asked);
}

TEST(ActionBindingsTest, OnlyBindableNamesAreKept) {
    engine::Settings settings;
    // Names are matched exactly: "K" is accepted while "k" and "KK" are not, and "W" is refused
    // although it is a single capital letter.
    struct Case {
        std::string_view key;
        bool kept;
    } cases[] = {{"K", true},  {"7", true}, {"Space", true},   {"Tab", true}, {"W", false},
                 {"k", false}, {"", false}, {"Escape", false}, {"KK", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ActionBindings::SetKey(settings, "UseButton", c.key), c.kept);
    }
    EXPECT_FALSE(ActionBindings::SetKey(settings, "NoSuchButton", "K"));
    EXPECT_FALSE(ActionBindings::SetPad(settings, "UseButton", "dpup"));
    // A stored name that is not bindable falls back to the default.
    settings.SetString("Binding.KillButton", "Escape");
    settings.SetString("Binding.KillButton.Pad", "nonsense");
    const auto bindings = ActionBindings::Load(settings);
    const auto kill = std::find_if(bindings.begin(), bindings.end(),
                                   [](const ActionBinding& b) { return b.button == "KillButton"; });
    ASSERT_NE(kill, bindings.end());
    EXPECT_EQ(kill->key, "Q");
    EXPECT_EQ(kill->pad, "x");
    EXPECT_EQ(ActionBindings::KeyFromTyped("k"), "K");
    EXPECT_EQ(ActionBindings::KeyFromTyped(" "), "Space");
    // Typed letters are turned into capitals first, so "w" becomes "W" and meets the same refusal
    // as above.
    EXPECT_EQ(ActionBindings::KeyFromTyped("w"), std::nullopt);
    EXPECT_EQ(ActionBindings::KeyFromTyped("é"), std::nullopt);
}

}  // namespace
}  // namespace vexor::hud

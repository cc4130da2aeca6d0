/*
 * Drives the controls page of the settings popup through typed keys and button clicks, then
 * compares what the page shows with what is stored. OpenControls opens the popup and clicks
 * through to the page. KeyField and Pad read a row's widgets, while StoredKey loads the bindings
 * afresh from the settings, so a change that reached only the screen would be caught.
 */
#include <gtest/gtest.h>

#include "PopupTestApp.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "hud/ActionBindings.h"
#include "hud/SettingsPopup.h"

namespace vexor::hud {
namespace {

engine::Node& Row(SettingsPopup& popup, std::string_view button, std::string_view part) {
    engine::Node* row = popup.ControlsPage()->FindChild(button);
    EXPECT_NE(row, nullptr);
    return *row->Find(part);
}

class SettingsControlsTest : public testing::PopupTest {
  protected:
    // Checks that the page is hidden before the click, so its being visible afterwards is the
    // click's doing.
    SettingsPopup& OpenControls() {
        manager->Open(Popup::Settings);
        SettingsPopup& popup = *Get<SettingsPopup>(Popup::Settings);
        EXPECT_FALSE(popup.ControlsPage()->ActiveSelf());
        EXPECT_TRUE(Click(popup, "Body/Controls"));
        EXPECT_TRUE(popup.ControlsPage()->ActiveSelf());
        return popup;
    }
    static engine::InputField& KeyField(SettingsPopup& popup, std::string_view button) {
        return *Row(popup, button, "Key").GetComponent<engine::InputField>();
    }
    static std::string Pad(SettingsPopup& popup, std::string_view button) {
        return Row(popup, button, "Pad/Label").GetComponent<engine::Text>()->text;
    }
    // Returns "?" when no binding has this button name, which then fails the comparison with the
    // expected key.
    std::string StoredKey(std::string_view button) {
        for (const ActionBinding& b : ActionBindings::Load(Settings()))
            if (b.button == button)
                return b.key;
        return "?";
    }
};

TEST_F(SettingsControlsTest, TypingAKeyRemapsTheActionAndOthersAreRefused) {
    SettingsPopup& popup = OpenControls();
    engine::InputField& kill = KeyField(popup, "KillButton");
    EXPECT_EQ(kill.Text(), "Q");
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"k", "K"}, {"w", "K"}, {"#", "K"}, {" ", "Space"}, {"3", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Type succeeds for refused keys too; the refusal shows in the stored key and in the
        // field's text going back to it.
        ASSERT_TRUE(kill.Type(c.typed));
        EXPECT_EQ(StoredKey("KillButton"), c.stored);
        EXPECT_EQ(kill.Text(), c.stored);
    }
    // Kept across a reopen of the popup.
    ASSERT_TRUE(Click(popup, "Body/ControlsPage/Back"));
    EXPECT_FALSE(popup.ControlsPage()->ActiveSelf());
    manager->Close(Popup::Settings);
    EXPECT_EQ(KeyField(OpenControls(), "KillButton").Text(), "3");
}

TEST_F(SettingsControlsTest, ThePadButtonStepsThroughThePadsButtons) {
    SettingsPopup& popup = OpenControls();
    EXPECT_EQ(Pad(popup, "UseButton"), "a");
    ASSERT_TRUE(Click(popup, "Body/ControlsPage/UseButton/Pad"));
    EXPECT_EQ(Pad(popup, "UseButton"), "b");
    const auto bindings = ActionBindings::Load(Settings());
    // The lookup from pad button to actions must list UseButton first under "b".
    EXPECT_EQ(ActionBindings::Pad(bindings).at("b").front(), "UseButton");
}

}  // namespace
}  // namespace vexor::hud

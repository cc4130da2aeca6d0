/*
 * Opens several kinds of popup in turn, lays the screen out at 1280 x 720 and checks the frame
 * they share: a dark overlay over everything and a centred body. Each popup is closed before the
 * next one opens, so it is measured on its own.
 */
#include <gtest/gtest.h>

#include "PopupTestApp.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiLayout.h"
#include "hud/UiKit.h"

namespace vexor::hud {
namespace {

using PopupFrameTest = testing::PopupTest;

// Every popup dims the whole screen behind it and centres its body, on a
// 1280 x 720 screen.
TEST_F(PopupFrameTest, EveryPopupDimsTheWholeScreenAndCentresItsBody) {
    struct Case {
        Popup popup;
        const char* name;
        // True when the popup must have a Body node; one without it is accepted only where this is
        // false.
        bool body;
    };
    const Case cases[] = {
        {Popup::Settings, "Settings", true},
        {Popup::Generic, "Generic", true},
        {Popup::RateUs, "RateUs", true},
        {Popup::Wait, "Wait", false},
    };
    for (const Case& c : cases) {
        manager->Open(c.popup);
        for (int i = 0; i < 30; ++i)  // past the slide in
            app.Step();
        engine::Node& root = manager->GetPopup(c.popup)->GetNode();
        engine::UiLayout layout;
        // Built anew for each popup and after the steps, so the rectangles are those at rest.
        layout.Build(app.GetEngine(), {1280, 720}, {});
        const engine::Node* overlay = root.FindChild("Overlay");
        ASSERT_NE(overlay, nullptr) << c.name;
        const engine::UiElement* dim = layout.Find(*overlay);
        ASSERT_NE(dim, nullptr) << c.name;
        EXPECT_EQ(dim->rect, (engine::ScreenRect{0, 0, 1280, 720})) << c.name;
        EXPECT_EQ(overlay->GetComponent<engine::Image>()->color.r, 0) << c.name;
        if (const engine::Node* body = root.FindChild("Body")) {
            // Half of 1280 x 720 is 640, 360.
            EXPECT_EQ(layout.Find(*body)->rect.Center(), (Vec2{640, 360})) << c.name;
        } else {
            EXPECT_FALSE(c.body) << c.name;
        }
        manager->Close(c.popup);
    }
}

}  // namespace
}  // namespace vexor::hud

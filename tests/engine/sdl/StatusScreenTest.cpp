/*
 * Drives the status screen in a test window: one test checks that it asks its sources again and
 * runs a button's action, the other that a key hides and shows the log. Both build the screen in
 * the fixture's engine, queue input and then run frames, since queued events are handled only
 * inside a frame. Both skip with the reason when no window opens.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "TestDisplay.h"
#include "app/StatusScreen.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"

namespace vexor::engine::sdl::test {
namespace {

TEST(StatusScreenTest, ShowsItsSourcesAndItsButtonsWork) {
    std::string why;
    auto fixture = WindowFixture::Make(why);
    if (!fixture)
        GTEST_SKIP() << why;
    WindowFixture& f = *fixture;
    int opened = 0;
    std::string state = "connecting";
    app::StatusScreen& screen =
        app::BuildStatusScreen(f.GetEngine(), {[&] { return state; },
                                               [] { return std::string("Nova"); },
                                               {{"Settings", [&] { ++opened; }}}});
    screen.AddLine("<color=#FF3334>Red</color> joined the room");
    // Changed after the build, so the check below passes only if the screen asks its source again
    // instead of keeping "connecting".
    state = "joined";
    f.Frame("status_screen");
    EXPECT_EQ(f.GetEngine().Find("StatusScreen/Router")->GetComponent<engine::Text>()->text,
              "Router: joined");
    // The one button sits centred near the bottom, in the accent colour.
    const WindowFixture::Pixel button = f.At(320 - 40, 180 + 145);
    EXPECT_GT(button.r, 200);
    EXPECT_GT(button.g, 150);
    EXPECT_LT(button.b, 60);
    f.Click(320 - 40, 180 + 145);
    f.Frame();
    f.Frame();
    EXPECT_EQ(opened, 1);
}

// Over the game the log is an overlay: F1 hides and shows it, the corner
// hint stays.
TEST(StatusScreenTest, F1TogglesTheOverlayAndItsHintStays) {
    std::string why;
    auto fixture = WindowFixture::Make(why);
    if (!fixture)
        GTEST_SKIP() << why;
    WindowFixture& f = *fixture;
    app::StatusScreen& screen = app::BuildStatusScreen(f.GetEngine(), {});
    f.Frame();
    ASSERT_TRUE(screen.Shown());
    // Press and release go into separate frames, so the engine sees the key go down and come up
    // before the next call presses it afresh.
    const auto press = [&] {
        f.Key(SDLK_F1);
        f.Frame();
        f.Key(SDLK_F1, false);
        f.Frame();
    };
    press();
    EXPECT_FALSE(screen.Shown());
    EXPECT_FALSE(f.GetEngine().Find("StatusScreen/MatchLog")->ActiveSelf());
    EXPECT_TRUE(f.GetEngine().Find("StatusScreen/StatusToggle")->ActiveSelf());
    f.Frame("status_hidden");
    press();
    EXPECT_TRUE(screen.Shown());
}

}  // namespace
}  // namespace vexor::engine::sdl::test

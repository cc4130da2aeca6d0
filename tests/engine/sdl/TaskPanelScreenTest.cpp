#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestDisplay.h"
#include "core/EventManager.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Canvas.h"
#include "hud/UiKit.h"
#include "tasks/FixThePipesTask.h"
#include "tasks/TasksPrefab.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;

Pixel Of(Color c) {
    return {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
}

// The pipes panel over a light floor, in the window, as the task manager
// shows it.
class TaskPanelScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        _fixture = WindowFixture::Make(why);
        if (!_fixture)
            GTEST_SKIP() << why;
        Settings::SetCurrent(std::make_unique<Settings>());
        PlatformServices::SetCurrent(std::make_unique<PlatformHeadless>());
        core::EventManager::Make();
        Engine& engine = _fixture->GetEngine();
        tasks::RegisterTaskPanels(_fixture->App().GetResources());
        Node* floor = engine.CreateNode("Floor");
        floor->AddComponent<Canvas>();
        hud::kit::Backdrop(hud::kit::Stretch(*floor, "Tiles"), {0.75f, 0.78f, 0.8f, 1});
        Node* overlay = engine.CreateNode("TaskOverlay");
        overlay->AddComponent<Canvas>()->sortingOrder = 10;
        auto panel =
            _fixture->App().GetResources().Instantiate(tasks::FixThePipesTask::kPanelFile, overlay);
        ASSERT_TRUE(panel.ok());
        _pipes = panel.value()->GetComponent<tasks::FixThePipesTask>();
        ASSERT_NE(_pipes, nullptr);
        _pipes->Show();
    }

    void TearDown() override {
        _fixture.reset();
        PlatformServices::SetCurrent(nullptr);
        Settings::SetCurrent(nullptr);
    }

    void Settle(const std::string& screenshot = {}) {
        for (int i = 0; i < 30; ++i)
            _fixture->Frame();
        _fixture->Frame(screenshot);
    }

    // The centre of cell (col, row) in window pixels: 200-unit cells scaled
    // by the board, the board 20 units below the body's centre.
    Vec2 CellCentre(tasks::Cell cell) const {
        const UiElement* element =
            _fixture->GetWindow().Renderer().Layout().Find(*_pipes->CellNode(cell));
        return element ? element->rect.Center() : Vec2{-1, -1};
    }

    std::unique_ptr<WindowFixture> _fixture;
    tasks::FixThePipesTask* _pipes = nullptr;
};

TEST_F(TaskPanelScreenTest, ThePipesPanelShowsItsGridOverTheDimmedMap) {
    Settle("task_pipes_panel");
    WindowFixture& f = *_fixture;
    // The floor dimmed to 0.4 of its light grey at the corners.
    const Pixel corner = f.At(8, 8);
    EXPECT_LT(corner.r, 110);
    EXPECT_GT(corner.r, 60);
    // The navy body around the board; the board's tiles and pipes inside.
    EXPECT_GT(f.CountNear(320 - 180, 30, 360, 20, Of(hud::kit::kPanelColour), 16), 500);
    const Vec2 source = CellCentre(_pipes->Path().front());
    const Vec2 pipe = CellCentre(_pipes->Path()[1]);
    ASSERT_GT(source.x, 0);
    // The source holds water, the first pipe shows its grey hub.
    EXPECT_GT(f.CountNear(source.x - 18, source.y - 10, 10, 20, {51, 158, 250}, 40), 120);
    EXPECT_GT(f.CountNear(pipe.x - 6, pipe.y - 6, 12, 12, {158, 168, 189}, 30), 60);
    // Twenty-five cells fit inside the window.
    const Vec2 first = CellCentre(_pipes->Path().back());
    EXPECT_GT(first.y, 0);
    EXPECT_LT(first.y, WindowFixture::kHeight);
}

TEST_F(TaskPanelScreenTest, KeysTurnTheFocusedPipeAndEscapeClosesThePanel) {
    Settle();
    const auto before = _pipes->Current();
    _fixture->Key(SDLK_RETURN);
    _fixture->Key(SDLK_RETURN, false);
    Settle("task_pipes_turned");
    EXPECT_NE(_pipes->Current(), before);
    const tasks::Cell focused = _pipes->Focused();
    _fixture->Key(SDLK_LEFT);
    _fixture->Key(SDLK_LEFT, false);
    Settle();
    EXPECT_LT(_pipes->Focused().col, focused.col + (focused.col == 0 ? 1 : 0));

    _fixture->Key(SDLK_ESCAPE);  // the close control, with no manager to ask
    Settle();
    for (int i = 0; i < 60; ++i)
        _fixture->Frame();
    EXPECT_FALSE(_pipes->GetNode().ActiveSelf());
}

}  // namespace
}  // namespace vexor::engine::sdl::test

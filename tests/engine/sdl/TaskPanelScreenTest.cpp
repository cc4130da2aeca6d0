#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "TestDisplay.h"
#include "core/EventManager.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"
#include "tasks/FixThePipesTask.h"
#include "tasks/InputCodeTask.h"
#include "tasks/RhythmTask.h"
#include "tasks/TasksPrefab.h"
#include "tasks/TasksUI.h"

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
        _overlay = engine.CreateNode("TaskOverlay");
        _overlay->AddComponent<Canvas>()->sortingOrder = 10;
        auto panel = _fixture->App().GetResources().Instantiate(tasks::FixThePipesTask::kPanelFile,
                                                                _overlay);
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
    Node* _overlay = nullptr;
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

TEST_F(TaskPanelScreenTest, TheTaskListReadsInTheTopLeftCorner) {
    _pipes->Hide();
    Node* hud = _fixture->GetEngine().CreateNode("Hud");
    hud->AddComponent<Canvas>()->sortingOrder = 5;
    tasks::TasksUI& list = tasks::TasksUI::Build(*hud);
    list.GetNode().SetActive(true);
    list.SetTaskText("YOUR TASKS");
    list.SetTaskText(0, "Fix the pipes", false, 0, 0);
    list.SetTaskText(1, "Reroute power", true, 1, 3);
    list.SetTaskDone(1);
    list.SetPercentage(35);
    list.SetSabotageText("Reactor meltdown in 30", {1, 0.3f, 0.3f, 1});
    Settle("task_list");
    WindowFixture& f = *_fixture;
    // The bar's green fill covers about a third of its 190 pixels.
    const Pixel green{77, 217, 102};
    EXPECT_GT(f.CountNear(12, 12, 66, 14, green, 40), 500);
    EXPECT_LT(f.CountNear(90, 12, 100, 14, green, 40), 50);
    // White row text on the navy list.
    EXPECT_GT(f.CountNear(12, 40, 190, 60, {255, 255, 255}, 60), 100);
}

// The code and rhythm panels' first frames, shown as the manager shows them.
class MiniGameScreenTest : public TaskPanelScreenTest {
  protected:
    template <class Panel>
    Panel* Open() {
        _pipes->Hide();
        for (int i = 0; i < 70; ++i)
            _fixture->Frame();
        auto panel = _fixture->App().GetResources().Instantiate(Panel::kPanelFile, _overlay);
        if (!panel.ok())
            return nullptr;
        Node* root = panel.value();
        auto* game = root->GetComponent<Panel>();
        if (game)
            game->Show();
        return game;
    }
};

TEST_F(MiniGameScreenTest, TheCodePanelFlashesItsFirstColourOverTheKeypad) {
    auto* code = Open<tasks::InputCodeTask>();
    ASSERT_NE(code, nullptr);
    for (int i = 0; i < 38; ++i)  // past the half-second wait
        _fixture->Frame();
    _fixture->Frame("task_code_panel");
    WindowFixture& f = *_fixture;
    const std::array<Pixel, 3> colours = {Pixel{229, 56, 61}, Pixel{56, 114, 242},
                                          Pixel{51, 199, 89}};
    // The screen above the keypad shows the code's first colour.
    const Pixel first = colours[static_cast<std::size_t>(code->Code()[0])];
    EXPECT_GT(f.CountNear(320 - 40, 90, 80, 20, first, 30), 600);
    // The keypad: a row of each colour.
    for (const Pixel& colour : colours)
        EXPECT_GT(f.CountNear(320 - 100, 160, 200, 150, colour, 30), 400);
    EXPECT_LT(f.At(8, 8).r, 110);  // the map behind is dimmed
}

TEST_F(MiniGameScreenTest, TheRhythmPanelShowsItsLanesNotesAndButtons) {
    auto* rhythm = Open<tasks::RhythmTask>();
    ASSERT_NE(rhythm, nullptr);
    Settle("task_rhythm_panel");
    WindowFixture& f = *_fixture;
    // The first notes have entered the track from its right end.
    int notes = 0;
    for (const Pixel& shape : {Pixel{63, 216, 242}, Pixel{252, 140, 204}})
        notes += f.CountNear(320, 70, 260, 180, shape, 30);
    EXPECT_GT(notes, 100);
    // The two shape buttons under the track.
    EXPECT_GT(f.CountNear(260, 270, 40, 40, {63, 216, 242}, 30), 200);
    EXPECT_GT(f.CountNear(340, 270, 40, 40, {252, 140, 204}, 30), 200);
    EXPECT_EQ(rhythm->Remaining(), tasks::RhythmTask::kHits);
    // The map behind is dimmed.
    EXPECT_LT(f.At(8, 8).r, 110);
}

}  // namespace
}  // namespace vexor::engine::sdl::test

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "TaskOverlay.h"
#include "TestDisplay.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiInput.h"
#include "hud/UiKit.h"
#include "tasks/ElectricalSwitchTask.h"
#include "tasks/FixThePipesTask.h"
#include "tasks/InputCodeTask.h"
#include "tasks/Pointer.h"
#include "tasks/RhythmTask.h"
#include "tasks/TasksUI.h"
#include "tasks/WireRemovalTask.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;

// The pipes panel over a light floor, in the window, as the task manager
// shows it.
class TaskPanelScreenTest : public TaskOverlayTest {
  protected:
    void SetUp() override {
        TaskOverlayTest::SetUp();
        if (!_overlay)
            return;
        _pipes = Open<tasks::FixThePipesTask>();
        ASSERT_NE(_pipes, nullptr);
    }

    // The centre of cell (col, row) in window pixels: 200-unit cells scaled
    // by the board, the board 20 units below the body's centre.
    Vec2 CellCentre(tasks::Cell cell) const {
        const UiElement* element =
            _fixture->GetWindow().Renderer().Layout().Find(*_pipes->CellNode(cell));
        return element ? element->rect.Center() : Vec2{-1, -1};
    }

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
    EXPECT_GT(f.CountNear(320 - 180, 30, 360, 20, PixelOf(hud::kit::kPanelColour), 16), 500);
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

// The focus ring lies over the focused pipe and lets the click through.
TEST_F(TaskPanelScreenTest, AClickOnTheFocusedPipeTurnsIt) {
    Settle();
    const tasks::Cell cell = _pipes->Path()[1];
    const Vec2 at = CellCentre(cell);
    ASSERT_GT(at.x, 0);
    const auto before = _pipes->Current();
    _fixture->Click(at.x, at.y);
    Settle();
    EXPECT_NE(_pipes->Current(), before);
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
        return TaskOverlayTest::Open<Panel>();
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

// The top wire's pixel `along` of its half length from its centre, along
// its tilt: outside its unturned rectangle once the tilt lifts it.
Vec2 AlongWire(const UiElement& wire, float along) {
    const float radians = wire.angle * 3.14159265f / 180;
    const float reach = along * wire.rect.w / 2;
    const Vec2 c = wire.rect.Center();
    return {c.x + std::cos(radians) * reach, c.y + std::sin(radians) * reach};
}

// A click on the focus ring of the code and rhythm panels reaches the key
// or button under it.
TEST_F(MiniGameScreenTest, TheFocusRingsLetClicksThrough) {
    const auto hitUnderRing = [this](Node& panel) -> std::string {
        Settle();
        const UiLayout& layout = _fixture->GetWindow().Renderer().Layout();
        Node* ring = nullptr;
        for (auto* image : panel.GetComponentsInChildren<Image>(true))
            if (image->GetNode().Name() == "Focus")
                ring = &image->GetNode();
        const UiElement* element = ring ? layout.Find(*ring) : nullptr;
        const UiElement* hit = element ? HitTest(layout, element->rect.Center()) : nullptr;
        return hit ? hit->node->Name() : "";  // empty: no ring, or nothing under it
    };
    auto* code = Open<tasks::InputCodeTask>();
    ASSERT_NE(code, nullptr);
    const std::string underCode = hitUnderRing(code->GetNode());
    EXPECT_FALSE(underCode.empty());
    EXPECT_NE(underCode, "Focus");
    code->Hide();
    auto* rhythm = Open<tasks::RhythmTask>();
    ASSERT_NE(rhythm, nullptr);
    const std::string underRhythm = hitUnderRing(rhythm->GetNode());
    EXPECT_FALSE(underRhythm.empty());
    EXPECT_NE(underRhythm, "Focus");
}

TEST_F(MiniGameScreenTest, TheWirePileShowsSevenTiltedColouredWiresAndTwoHearts) {
    auto* pile = Open<tasks::WireRemovalTask>();
    ASSERT_NE(pile, nullptr);
    Settle("task_wire_panel");
    WindowFixture& f = *_fixture;
    // Every colour of the pile shows on the panel, plain or under the focus
    // glow around the top wire. The pile is random and the one green wire
    // may lie mostly under others: a score of pixels show it (39 in one pile).
    const auto glowing = [](Color c) {
        return PixelOf({c.r * 0.7f + 0.3f, c.g * 0.7f + 0.3f, c.b * 0.7f + 0.3f, 1});
    };
    for (const Color& colour : tasks::WireRemovalTask::_colors) {
        EXPECT_GT(f.CountNear(130, 60, 380, 260, PixelOf(colour), 20) +
                      f.CountNear(130, 60, 380, 260, glowing(colour), 20),
                  20);
    }
    // The top wire is drawn along its tilt: its colour (under the glow) at
    // both ends of its axis.
    const UiElement* top = f.GetWindow().Renderer().Layout().Find(*pile->Wires().back());
    ASSERT_NE(top, nullptr);
    EXPECT_GE(std::fabs(top->angle), 5);
    const Pixel topColour = glowing(pile->Wires().back()->GetComponent<Image>()->color);
    for (const float along : {-0.6f, 0.6f}) {
        const Vec2 at = AlongWire(*top, along);
        EXPECT_GT(f.CountNear(at.x - 2, at.y - 2, 4, 4, topColour, 30), 10) << along;
    }
    // Two red hearts top left of the panel, the count beside the title.
    EXPECT_GT(f.CountNear(135, 45, 50, 30, {229, 56, 66}, 40), 150);
    EXPECT_EQ(pile->CountLabel()->text, "0/7");
    EXPECT_LT(f.At(8, 8).r, 110);
}

TEST_F(MiniGameScreenTest, ClicksAlongTheTiltedTopWiresClearThePile) {
    auto* pile = Open<tasks::WireRemovalTask>();
    ASSERT_NE(pile, nullptr);
    Settle();
    for (int i = 0; i < tasks::WireRemovalTask::MaxWires; ++i) {
        const UiElement* top =
            _fixture->GetWindow().Renderer().Layout().Find(*pile->Wires().back());
        ASSERT_NE(top, nullptr);
        // Near the wire's end, where only the tilted wire lies.
        const Vec2 at = AlongWire(*top, i % 2 == 0 ? 0.75f : -0.75f);
        _fixture->Click(at.x, at.y);
        for (int frame = 0; frame < 25; ++frame)
            _fixture->Frame();
        ASSERT_EQ(pile->Removed(), i + 1) << "at " << at.x << ", " << at.y;
    }
    EXPECT_EQ(pile->Lives(), tasks::WireRemovalTask::MaxLives);
    EXPECT_TRUE(pile->IsComplete());
    Settle("task_wire_solved");
    // The green task-complete banner over the empty pile.
    EXPECT_GT(_fixture->CountNear(200, 150, 240, 60, {51, 178, 89}, 30), 2000);
}

TEST_F(MiniGameScreenTest, TheSwitchBoardShowsItsClosedLidAndOpensOnEnter) {
    auto* board = Open<tasks::ElectricalSwitchTask>();
    ASSERT_NE(board, nullptr);
    Settle("task_switch_panel");
    WindowFixture& f = *_fixture;
    // The lid's metal covers the board, its hazard stripes and the OPEN
    // button on it; the head reads the instruction.
    EXPECT_GT(f.CountNear(160, 130, 320, 170, {92, 102, 133}, 20), 20000);
    EXPECT_GT(f.CountNear(160, 130, 320, 50, {252, 186, 0}, 30), 600);
    EXPECT_GT(f.CountNear(270, 215, 100, 30, {252, 186, 0}, 30), 1500);
    EXPECT_TRUE(board->HeadText()->ActiveSelf());

    _fixture->Key(SDLK_RETURN);  // the lid's button
    _fixture->Key(SDLK_RETURN, false);
    for (int i = 0; i < 70; ++i)
        _fixture->Frame();
    _fixture->Key(SDLK_RETURN);  // the first switch
    _fixture->Key(SDLK_RETURN, false);
    Settle("task_switch_open");
    EXPECT_FALSE(board->Lid()->ActiveSelf());
    EXPECT_TRUE(board->Switch(0)->IsOn());
    EXPECT_LT(f.CountNear(160, 130, 320, 170, {92, 102, 133}, 20), 3000) << "the lid is gone";
    // One green segment lit in the bar, the first switch's lamp green.
    EXPECT_GT(f.CountNear(160, 55, 320, 30, {77, 217, 102}, 30), 150);
    EXPECT_LT(f.CountNear(160, 55, 320, 30, {77, 217, 102}, 30), 600);
}

// UI pictures and plain fills turn with their nodes, children with them.
TEST_F(TaskPanelScreenTest, TurnedImagesAreDrawnTurned) {
    Node* top = _fixture->GetEngine().CreateNode("Turned");
    top->AddComponent<Canvas>()->sortingOrder = 20;
    const Color magenta{1, 0, 1, 1};
    const Color cyan{0, 1, 1, 1};
    // A plain bar 100 x 10 pixels standing up at the screen's centre.
    Node& bar = hud::kit::Box(*top, "Bar", {0, 0}, {200, 20});
    hud::kit::Backdrop(bar, magenta);
    bar.SetLocalRotation({0, 0, 90});
    // A rounded picture on the bar's right end: the turn carries it above.
    hud::kit::Backdrop(hud::kit::Box(bar, "End", {140, 0}, {40, 40}), cyan).sprite = "rounded";
    Settle("ui_turned");
    WindowFixture& f = *_fixture;
    const Pixel m = PixelOf(magenta);
    EXPECT_GT(f.CountNear(316, 135, 8, 90, m, 20), 600) << "standing";
    EXPECT_EQ(f.CountNear(240, 176, 60, 8, m, 20), 0);
    EXPECT_EQ(f.CountNear(340, 176, 60, 8, m, 20), 0);
    EXPECT_GT(f.CountNear(312, 102, 16, 16, PixelOf(cyan), 30), 150) << "above the bar";
    EXPECT_EQ(f.CountNear(380, 170, 30, 20, PixelOf(cyan), 30), 0);
}

// The task arrow turns toward its target: off screen to the right it
// points right, above it points up (its wide back away from the target).
TEST_F(TaskPanelScreenTest, ThePointerArrowPointsTowardItsTarget) {
    _pipes->Hide();
    for (int i = 0; i < 70; ++i)
        _fixture->Frame();
    Node* hud = _fixture->GetEngine().CreateNode("Hud");
    hud->AddComponent<Canvas>()->sortingOrder = 20;
    tasks::Pointer& pointer = tasks::Pointer::Build(*hud, "TaskPointer", {1, 0, 1, 1});
    pointer.SetEnabled(false);  // placed here by hand, at the centre and large
    Node& arrow = pointer.GetNode();
    WindowFixture& f = *_fixture;
    const Pixel ink{255, 0, 255};
    struct Case {
        Vec3 toward;
        // The two thirds of the arrow's 88-pixel square: the back's, then the tip's.
        std::array<float, 4> back;
        std::array<float, 4> tip;
    };
    const Case cases[] = {
        {{1, 0, 0}, {276, 136, 29, 88}, {335, 136, 29, 88}},
        {{0, 1, 0}, {276, 195, 88, 29}, {276, 136, 88, 29}},
        {{-1, 0, 0}, {335, 136, 29, 88}, {276, 136, 29, 88}},
    };
    for (const Case& c : cases) {
        const tasks::Pointer::Placement place =
            tasks::Pointer::Place(c.toward, {-100, -100}, {1280, 720});
        arrow.SetLocalRotation({0, 0, place.rotation});
        arrow.SetLocalScale({4, 4, 1});
        Settle("task_pointer");
        const int back = f.CountNear(c.back[0], c.back[1], c.back[2], c.back[3], ink, 40);
        const int tip = f.CountNear(c.tip[0], c.tip[1], c.tip[2], c.tip[3], ink, 40);
        EXPECT_GT(back, 2 * tip) << c.toward.x << ", " << c.toward.y;
        EXPECT_GT(tip, 50);
    }
}

}  // namespace
}  // namespace vexor::engine::sdl::test

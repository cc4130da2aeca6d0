#include <SDL.h>
#include <gtest/gtest.h>

#include "TestDisplay.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VirtualJoystick.h"

namespace vexor::engine::sdl::test {
namespace {

// On the 640 x 360 test window one UI unit is half a pixel and the UI's
// origin is the window's centre (320, 180).
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        _fixture = WindowFixture::Make(why);
        if (!_fixture)
            GTEST_SKIP() << why;
        _canvas = F().GetEngine().CreateNode("Canvas");
        _canvas->AddComponent<Canvas>();
        F().Frame();
    }

    WindowFixture& F() { return *_fixture; }

    Node& Box(std::string name, Vec2 at, Vec2 size, Node* parent = nullptr) {
        Node* node = (parent ? parent : _canvas)->CreateChild(std::move(name));
        node->Rect().anchoredPosition = at;
        node->Rect().sizeDelta = size;
        node->AddComponent<Image>()->color = {0.3f, 0.3f, 0.3f, 1};
        return *node;
    }

    // Lays the UI out, then handles what was pushed in the next frame.
    void Settle() {
        F().Frame();
        F().Frame();
    }

    std::unique_ptr<WindowFixture> _fixture;
    Node* _canvas = nullptr;
};

// Which widget a press reaches is UiInput's (tests/engine/ui); these check
// that SDL's events arrive as the pointers, keys and text they are.
TEST_F(InputTest, ClickFiresAButtonReleasedOverItOnly) {
    int clicks = 0;
    auto* button = Box("Play", {-200, 0}, {200, 100}).AddComponent<Button>();
    button->onClick.Add([&] { ++clicks; });
    Settle();

    F().Click(320 - 120, 180);
    Settle();
    EXPECT_EQ(clicks, 1);
    F().PointerDown(320 - 120, 180);
    F().PointerUp(320 + 100, 180);  // released elsewhere
    Settle();
    EXPECT_EQ(clicks, 1);
    // Only the left button presses.
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.button = SDL_BUTTON_RIGHT;
    right.button.x = 320 - 120;
    right.button.y = 180;
    SDL_PushEvent(&right);
    right.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&right);
    Settle();
    EXPECT_EQ(clicks, 1);
}

// A button on a canvas in the world (a vent's arrow) takes the pointer where
// it is drawn, unless the screen's UI covers it there.
TEST_F(InputTest, WorldCanvasButtonsTakeClicksTheScreenUiLeaves) {
    Node* vent = F().GetEngine().CreateNode("Vent");
    vent->SetLocalPosition({3, 1, 0});
    Node* arrow = F().GetEngine().CreateNode("Arrow", vent);
    arrow->SetLocalScale({0.01f, 0.01f, 1});
    arrow->Rect().sizeDelta = {100, 100};
    arrow->AddComponent<Canvas>();
    arrow->AddComponent<Image>();
    int clicks = 0;
    arrow->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    Settle();
    // Laid out for the pointer where the world view draws it: right of and
    // above the window's centre, which the camera looks at.
    const UiElement* laid = F().GetWindow().Renderer().Layout().Find(*arrow);
    ASSERT_NE(laid, nullptr);
    const Vec2 at = laid->rect.Center();
    EXPECT_GT(at.x, 320 + 40);
    EXPECT_LT(at.y, 180 - 10);
    F().Click(at.x, at.y);
    Settle();
    EXPECT_EQ(clicks, 1);

    // A screen panel over it (one UI unit is half a pixel) takes the click.
    Box("Cover", {(at.x - 320) * 2, (180 - at.y) * 2}, {100, 100});
    Settle();
    F().Click(at.x, at.y);
    Settle();
    EXPECT_EQ(clicks, 1) << "the screen's UI is above the world";
}

TEST_F(InputTest, TogglesFlipAndSlidersFollowThePointer) {
    auto* toggle = Box("Sound", {0, 100}, {300, 80}).AddComponent<Toggle>();
    auto* slider = Box("Volume", {0, -100}, {400, 50}).AddComponent<Slider>();
    Settle();
    F().Click(320, 180 - 50);
    Settle();
    EXPECT_TRUE(toggle->IsOn());

    // 200 x 25 pixels from x = 220; the 20-pixel knob's centre runs from
    // 230 to 410.
    F().PointerDown(230, 180 + 50);
    Settle();
    EXPECT_NEAR(slider->Value(), 0, 0.01);
    F().PointerMove(320, 180 + 50);
    Settle();
    EXPECT_NEAR(slider->Value(), 0.5f, 0.02);
    F().PointerMove(600, 180 + 50);
    F().PointerUp(600, 180 + 50);
    Settle();
    EXPECT_FLOAT_EQ(slider->Value(), 1);
}

TEST_F(InputTest, TypedTextReachesTheFocusedFieldWithinItsLimit) {
    auto* field = Box("Chat", {0, 0}, {600, 80}).AddComponent<InputField>();
    field->characterLimit = 5;
    std::string ended;
    field->onEndEdit.Add([&](const std::string& text) { ended = text; });
    F().Type("ignored");  // nothing focused yet
    Settle();
    EXPECT_EQ(field->Text(), "");

    F().Click(320, 180);
    Settle();
    EXPECT_EQ(F().GetWindow().Input().Ui().Focused(), field);
    EXPECT_TRUE(SDL_IsTextInputActive());  // SDL's text entry runs while editing
    F().Type("h\xC3\xA9llo world");        // UTF-8, cut at 5 characters
    Settle();
    EXPECT_EQ(field->Text(), "h\xC3\xA9llo");
    F().Key(SDLK_BACKSPACE);
    F().Key(SDLK_BACKSPACE, false);
    F().Key(SDLK_BACKSPACE);
    F().Key(SDLK_BACKSPACE, false);
    F().Key(SDLK_BACKSPACE);
    F().Key(SDLK_BACKSPACE, false);
    F().Key(SDLK_BACKSPACE);  // removes the two-byte é whole
    Settle();
    EXPECT_EQ(field->Text(), "h");
    F().Key(SDLK_RETURN);
    Settle();
    EXPECT_EQ(ended, "h");
    EXPECT_EQ(F().GetWindow().Input().Ui().Focused(), nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive());

    // A click elsewhere also ends the edit.
    ended.clear();
    F().Click(320, 180);
    F().Type("ok");
    F().Click(10, 10);
    Settle();
    EXPECT_EQ(ended, "hok");
}

TEST_F(InputTest, PasteComesFromTheClipboard) {
    PlatformServices::SetCurrent(std::make_unique<PlatformHeadless>());
    PlatformServices::Current().SetClipboardText("ABC123");
    auto* field = Box("Code", {0, 0}, {600, 80}).AddComponent<InputField>();
    Settle();
    F().Click(320, 180);
    Settle();
    SDL_Event paste{};
    paste.type = SDL_KEYDOWN;
    paste.key.keysym.sym = SDLK_v;
    paste.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&paste);
    Settle();
    EXPECT_EQ(field->Text(), "ABC123");
    PlatformServices::SetCurrent(nullptr);
}

TEST_F(InputTest, ScrollViewsMoveByDragAndWheelAndDragsCancelClicks) {
    Node& view = Box("View", {0, 0}, {400, 200});
    auto* scroll = view.AddComponent<ScrollRect>();
    scroll->horizontal = false;
    Node* content = view.CreateChild("Content");
    content->Rect().anchorMin = {0, 1};
    content->Rect().anchorMax = {1, 1};
    content->Rect().pivot = {0.5f, 1};
    content->Rect().sizeDelta = {0, 600};  // 200 pixels beyond the view
    scroll->content = content;
    int clicks = 0;
    Box("Row", {0, 200}, {300, 80}, content).AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    Settle();
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1);

    F().Wheel(320, 180, -1);  // one notch down: 48 units = 24 pixels
    Settle();
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1 - 24.0f / 200, 1e-3);

    // A drag that starts on the row scrolls and does not click it.
    const float rowY =
        F().GetWindow().Renderer().Layout().Find(*content->Child(0))->rect.Center().y;
    F().PointerDown(320, rowY);
    F().PointerMove(320, rowY - 30);
    F().PointerMove(320, rowY - 80);
    F().PointerUp(320, rowY - 80);
    Settle();
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1 - (24.0f + 80) / 200, 1e-3);
}

TEST_F(InputTest, JoystickFollowsPointerKeysAndReleases) {
    Node& pad = Box("Joystick", {-400, -200}, {200, 200});
    auto* stick = pad.AddComponent<VirtualJoystick>();
    stick->radius = 80;  // 40 pixels
    Settle();
    const Vec2 center{320 - 200, 180 + 100};
    F().PointerDown(center.x + 40, center.y);
    Settle();
    EXPECT_NEAR(stick->Horizontal(), 1, 1e-3);
    EXPECT_NEAR(stick->Vertical(), 0, 1e-3);
    F().PointerMove(center.x, center.y - 80);  // beyond the travel: clamped
    Settle();
    EXPECT_NEAR(stick->Vertical(), 1, 1e-3);
    F().PointerUp(center.x, center.y - 80);
    Settle();
    EXPECT_EQ(stick->Axes(), (Vec2{}));

    F().Key(SDLK_w);
    F().Key(SDLK_d);
    Settle();
    EXPECT_EQ(stick->Axes(), (Vec2{1, 1}));  // diagonal keys: both axes full
    F().Key(SDLK_d, false);
    Settle();
    EXPECT_EQ(stick->Axes(), (Vec2{0, 1}));
    F().Key(SDLK_w, false);
    Settle();
    EXPECT_EQ(stick->Axes(), (Vec2{}));

    // Keys held when the window loses the keyboard are let go.
    F().Key(SDLK_a);
    Settle();
    EXPECT_EQ(stick->Axes(), (Vec2{-1, 0}));
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    Settle();
    EXPECT_EQ(stick->Axes(), (Vec2{}));
}

TEST_F(InputTest, FingersAreSeparatePointers) {
    auto* stick = Box("Joystick", {-400, -200}, {200, 200}).AddComponent<VirtualJoystick>();
    int kills = 0;
    Box("KillButton", {400, -200}, {150, 150}).AddComponent<Button>()->onClick.Add([&] {
        ++kills;
    });
    Settle();
    // One thumb holds the stick to the left, the other taps the button.
    F().Finger(SDL_FINGERDOWN, 1, 120 - 40, 280);
    F().Finger(SDL_FINGERDOWN, 2, 520, 280);
    F().Finger(SDL_FINGERUP, 2, 520, 280);
    Settle();
    EXPECT_EQ(kills, 1);
    EXPECT_NEAR(stick->Horizontal(), -1, 1e-3);
    // SDL's mouse copy of a touch does not press a second time.
    SDL_Event copy{};
    copy.type = SDL_MOUSEBUTTONDOWN;
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.button = SDL_BUTTON_LEFT;
    copy.button.x = 520;
    copy.button.y = 280;
    SDL_PushEvent(&copy);
    copy.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&copy);
    F().Finger(SDL_FINGERUP, 1, 120 - 40, 280);
    Settle();
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(stick->Axes(), (Vec2{}));
}

TEST_F(InputTest, GamepadStickSteersTheJoystickAndButtonsPressActions) {
    auto* stick = Box("Joystick", {-400, -200}, {200, 200}).AddComponent<VirtualJoystick>();
    int kills = 0;
    Box("KillButton", {400, -200}, {150, 150}).AddComponent<Button>()->onClick.Add([&] {
        ++kills;
    });
    const int device = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0)
        GTEST_SKIP() << "no virtual gamepad: " << SDL_GetError();
    Settle();  // the router opens the pad it is told about
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(pad, nullptr);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -16384);  // half up
    Settle();
    EXPECT_NEAR(stick->Horizontal(), 1, 0.01);
    EXPECT_NEAR(stick->Vertical(), 0.5f, 0.01);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 3000);  // within the dead zone
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    Settle();
    EXPECT_EQ(stick->Axes(), (Vec2{}));

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, SDL_PRESSED);
    Settle();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, SDL_RELEASED);
    Settle();
    EXPECT_EQ(kills, 1);
    SDL_JoystickDetachVirtual(device);
    Settle();
}

TEST_F(InputTest, ShortcutKeysClickTheNamedButton) {
    int kills = 0;
    auto* kill = Box("KillButton", {400, -200}, {150, 150}).AddComponent<Button>();
    kill->onClick.Add([&] { ++kills; });
    Settle();
    F().Key(SDLK_q);
    F().Key(SDLK_q, false);
    Settle();
    EXPECT_EQ(kills, 1);
    kill->GetNode().SetActive(false);  // a hidden button ignores its key
    Settle();
    F().Key(SDLK_q);
    Settle();
    EXPECT_EQ(kills, 1);
}

}  // namespace
}  // namespace vexor::engine::sdl::test

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/PlatformHeadless.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/VirtualJoystick.h"

namespace vexor::engine {
namespace {

using Phase = PointerEvent::Phase;
constexpr std::int64_t kMouse = -1;

// A 640 x 360 screen: one UI unit is half a pixel and the UI's origin is
// the screen's centre (320, 180). Input goes through a UiInput against the
// layout of the last Lay().
class UiInputTest : public ::testing::Test {
  protected:
    UiInputTest() {
        _canvas = GetEngine().CreateNode("Canvas");
        _canvas->AddComponent<Canvas>();
    }

    engine::Engine& GetEngine() { return _app.GetEngine(); }

    Node& Box(std::string name, Vec2 at, Vec2 size, Node* parent = nullptr) {
        Node* node = (parent ? parent : _canvas)->CreateChild(std::move(name));
        node->Rect().anchoredPosition = at;
        node->Rect().sizeDelta = size;
        node->AddComponent<Image>();
        return *node;
    }

    void Lay() { _layout.Build(GetEngine(), {640, 360}, {}); }
    const UiElement& Placed(const Node& node) {
        Lay();
        return *_layout.Find(node);
    }

    void Send(const InputEvent& event) { _input.Handle(event, _layout); }
    void Down(float x, float y, std::int64_t id = kMouse) {
        Send(PointerEvent{Phase::Down, id, {x, y}});
    }
    void Move(float x, float y, std::int64_t id = kMouse) {
        Send(PointerEvent{Phase::Move, id, {x, y}});
    }
    void Up(float x, float y, std::int64_t id = kMouse) {
        Send(PointerEvent{Phase::Up, id, {x, y}});
    }
    void Click(float x, float y) {
        Down(x, y);
        Up(x, y);
    }
    void Edit(EditKey key) { Send(Key(key)); }
    static KeyEvent Key(EditKey edit, std::span<const std::string> shortcut = {},
                        bool repeat = false, bool modified = false) {
        KeyEvent key;
        key.edit = edit;
        key.shortcut = shortcut;
        key.repeat = repeat;
        key.modified = modified;
        return key;
    }

    // A view 200 x 100 pixels around the centre whose content reaches 200
    // pixels below it, with a button row near its top.
    ScrollRect& ScrollView(int& clicks) {
        Node& view = Box("View", {0, 0}, {400, 200});
        auto* scroll = view.AddComponent<ScrollRect>();
        scroll->horizontal = false;
        Node* content = view.CreateChild("Content");
        content->Rect().anchorMin = {0, 1};
        content->Rect().anchorMax = {1, 1};
        content->Rect().pivot = {0.5f, 1};
        content->Rect().sizeDelta = {0, 600};
        scroll->content = content;
        Box("Row", {0, 200}, {300, 80}, content).AddComponent<Button>()->onClick.Add([&] {
            ++clicks;
        });
        Lay();
        return *scroll;
    }

    TestApplication _app;
    Node* _canvas = nullptr;
    UiLayout _layout;
    UiInput _input;
};

TEST_F(UiInputTest, PressesGoToTheTopmostTargetAndClickWhenReleasedOverTheSameWidget) {
    int clicks = 0;
    Node& play = Box("Play", {-200, 0}, {200, 100});  // x 170..270
    auto* button = play.AddComponent<Button>();
    button->onClick.Add([&] { ++clicks; });
    Box("Icon", {40, 0}, {40, 40}, &play);  // a picture on the button: presses reach the button
    // A panel in front of the right half of the button swallows presses.
    Node& front = *GetEngine().CreateNode("Front");
    front.AddComponent<Canvas>()->sortingOrder = 1;
    Box("Cover", {-150, 0}, {100, 100}, &front).GetComponent<Image>()->color = {0, 0, 0, 0};
    // A picture that is no raycast target lets presses through.
    Box("Label", {-250, 0}, {100, 100}, &front).GetComponent<Image>()->raycastTarget = false;
    Lay();

    Click(200, 180);  // through the label
    EXPECT_EQ(clicks, 1);
    Click(250, 180);  // on the cover
    EXPECT_EQ(clicks, 1);
    Down(200, 180);
    Up(420, 180);  // released elsewhere
    EXPECT_EQ(clicks, 1);
    Down(420, 180);
    Up(200, 180);  // pressed elsewhere
    EXPECT_EQ(clicks, 1);
    button->interactable = false;
    Click(200, 180);
    EXPECT_EQ(clicks, 1);
    button->interactable = true;
    front.SetActive(false);
    Lay();
    Click(240, 180);  // the icon
    EXPECT_EQ(clicks, 2);
    Up(240, 180);  // a release with nothing pressed
    EXPECT_EQ(clicks, 2);
}

// A bar tilted about its centre is hit where it is drawn, and so is a tab
// on its end that the tilt carries along.
TEST_F(UiInputTest, TurnedElementsAreHitWhereTheyAreDrawn) {
    Node& bar = Box("Bar", {0, 0}, {200, 40});           // 100 x 20 pixels around (320, 180)
    bar.SetLocalRotation({0, 0, 90});                    // counter-clockwise: standing up
    Node& tab = Box("Tab", {120, 0}, {40, 40}, &bar);    // beyond the bar's right end
    Node& corner = Box("Corner", {300, 0}, {100, 100});  // pivot (470, 180) on its left edge
    corner.Rect().pivot = {0, 0.5f};
    corner.SetLocalRotation({0, 0, -45});  // clockwise about that edge
    Lay();
    EXPECT_NEAR(Placed(bar).angle, -90, 1e-4);
    EXPECT_NEAR(Placed(tab).angle, -90, 1e-4);
    EXPECT_NEAR(Placed(tab).rect.Center().x, 320, 1e-3) << "the tab turned with the bar";
    EXPECT_NEAR(Placed(tab).rect.Center().y, 120, 1e-3);
    struct Case {
        Vec2 at;
        const Node* hit;
    };
    const Case cases[] = {
        {{320, 140}, &bar},     // near the top of the standing bar
        {{320, 225}, &bar},     // near its bottom
        {{360, 180}, nullptr},  // where its right end lay before the turn
        {{320, 120}, &tab},
        {{350, 180}, nullptr},
        // The square x 470..520, y 155..205 turned about (470, 180): its
        // centre swings to about (488, 198), its corners to (488, 162),
        // (523, 198), (488, 233) and (452, 198).
        {{488, 198}, &corner},
        {{515, 160}, nullptr},  // inside the unturned square, outside the turned one
        {{488, 228}, &corner},  // the other way round
    };
    for (const Case& c : cases) {
        const UiElement* hit = HitTest(_layout, c.at);
        EXPECT_EQ(hit ? hit->node : nullptr, c.hit) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(UiInputTest, TogglesFlipAndSlidersFollowThePointer) {
    auto* toggle = Box("Sound", {0, 100}, {300, 80}).AddComponent<Toggle>();
    auto* slider = Box("Volume", {0, -100}, {400, 50}).AddComponent<Slider>();
    Lay();
    Click(320, 130);
    EXPECT_TRUE(toggle->IsOn());
    Click(320, 130);
    EXPECT_FALSE(toggle->IsOn());

    // 200 x 25 pixels from x = 220; the 20-pixel knob's centre runs from
    // 230 to 410.
    Down(230, 230);
    EXPECT_NEAR(slider->Value(), 0, 0.01);
    Move(320, 230);
    EXPECT_NEAR(slider->Value(), 0.5f, 0.02);
    Move(600, 10);  // held, the slider follows off its rectangle too
    EXPECT_FLOAT_EQ(slider->Value(), 1);
    Up(600, 10);
    Move(230, 230);  // released: no longer follows
    EXPECT_FLOAT_EQ(slider->Value(), 1);

    slider->interactable = false;
    Down(230, 230);
    EXPECT_FLOAT_EQ(slider->Value(), 1);
    Up(230, 230);

    // A tall slider grows upwards: 25 x 200 pixels from y = 80, the knob's
    // centre running from 270 up to 90.
    auto* tall = Box("Push", {400, 0}, {50, 400}).AddComponent<Slider>();
    tall->direction = Slider::Direction::BottomToTop;
    Lay();
    Down(520, 270);
    EXPECT_NEAR(tall->Value(), 0, 0.01);
    Move(520, 180);
    EXPECT_NEAR(tall->Value(), 0.5f, 0.02);
    Move(520, 0);
    EXPECT_FLOAT_EQ(tall->Value(), 1);
    Up(520, 0);
}

// A button is held from its press to its release, by the pointer (wherever
// it is let go, and a drag that takes over a press lets go too) or by a key
// or pad button (until that key is let go).
TEST_F(UiInputTest, ButtonsAreHeldUntilThePointerOrTheKeyLetsGo) {
    std::vector<std::string> heard;
    Node& node = Box("Hold", {0, 0}, {150, 150});
    auto* hold = node.AddComponent<Button>();
    hold->onPress.Add([&] { heard.push_back("press"); });
    hold->onRelease.Add([&] { heard.push_back("release"); });
    hold->onClick.Add([&] { heard.push_back("click"); });
    Lay();
    using Heard = std::vector<std::string>;

    Down(320, 180);
    EXPECT_TRUE(hold->IsHeld());
    Up(600, 20);  // let go elsewhere: no click
    EXPECT_EQ(heard, (Heard{"press", "release"}));

    heard.clear();
    const std::vector<std::string> names{"Hold"};
    const std::vector<std::string> other{"Other"};
    Send(ShortcutEvent{names});
    Send(ReleaseEvent{other});
    EXPECT_TRUE(hold->IsHeld()) << "another key's release";
    Send(ReleaseEvent{names});
    Send(ReleaseEvent{names});
    EXPECT_EQ(heard, (Heard{"press", "click", "release"}));

    heard.clear();
    Send(Key(EditKey::None, names));
    node.SetActive(false);
    EXPECT_FALSE(hold->IsHeld()) << "hidden, it is no longer held";
    node.SetActive(true);
    Send(ReleaseEvent{names});
    EXPECT_EQ(heard, (Heard{"press", "click"}));
}

TEST_F(UiInputTest, ADragPastTheThresholdScrollsInsteadOfClicking) {
    struct Case {
        float drag;  // pixels upwards
        int clicks;
        float scrolled;  // pixels
    };
    const Case cases[] = {
        {UiInput::kDragThreshold - 1, 1, 0},
        {UiInput::kDragThreshold, 0, UiInput::kDragThreshold},
        {80, 0, 80},
    };
    for (const Case& c : cases) {
        int clicks = 0;
        ScrollRect& scroll = ScrollView(clicks);
        const float rowY = _layout.Find(*scroll.content->Child(0))->rect.Center().y;
        Down(320, rowY);
        Move(320, rowY - c.drag / 2);
        Move(320, rowY - c.drag);
        Up(320, rowY - c.drag);
        EXPECT_EQ(clicks, c.clicks) << c.drag;
        EXPECT_NEAR(scroll.NormalizedPosition().y, 1 - c.scrolled / 200, 1e-3) << c.drag;
        scroll.GetNode().Destroy();
        _app.Step();
    }
}

TEST_F(UiInputTest, TheWheelScrollsTheViewUnderThePointer) {
    int clicks = 0;
    ScrollRect& scroll = ScrollView(clicks);
    Send(WheelEvent{{20, 20}, {0, -1}});  // outside the view
    EXPECT_FLOAT_EQ(scroll.NormalizedPosition().y, 1);
    Send(WheelEvent{{320, 180}, {0, -1}});  // one notch down: 48 units = 24 pixels
    EXPECT_NEAR(scroll.NormalizedPosition().y, 1 - 24.0f / 200, 1e-3);
    Send(WheelEvent{{320, 180}, {0, 5}});  // past the top: clamped
    EXPECT_FLOAT_EQ(scroll.NormalizedPosition().y, 1);
}

TEST_F(UiInputTest, AClickedFieldTakesTextUntilTheEditEnds) {
    std::vector<std::string> entry;  // the platform's text entry
    _input = UiInput({[&](const ScreenRect* at) {
                          entry.push_back(at ? "start " + std::to_string(int(at->w)) : "start");
                      },
                      [&] { entry.push_back("stop"); }});
    auto* field = Box("Chat", {0, 0}, {600, 80}).AddComponent<InputField>();
    field->characterLimit = 5;
    std::vector<std::string> ended;
    field->onEndEdit.Add([&](const std::string& text) { ended.push_back(text); });
    std::vector<std::string> submitted;
    field->onSubmit.Add([&](const std::string& text) { submitted.push_back(text); });
    Lay();
    Send(TextEvent{"ignored"});  // nothing focused yet
    EXPECT_EQ(field->Text(), "");

    Click(320, 180);
    EXPECT_EQ(_input.Focused(), field);
    EXPECT_EQ(entry, (std::vector<std::string>{"stop", "start 300"}));
    Send(TextEvent{"h\xC3\xA9llo world"});  // UTF-8, cut at 5 characters
    EXPECT_EQ(field->Text(), "h\xC3\xA9llo");
    for (int i = 0; i < 4; ++i)
        Edit(EditKey::Erase);  // the two-byte é goes whole
    EXPECT_EQ(field->Text(), "h");
    Click(320, 180);  // the field again: the edit goes on
    EXPECT_TRUE(ended.empty());
    Edit(EditKey::Leave);
    EXPECT_EQ(ended, (std::vector<std::string>{"h"}));
    EXPECT_EQ(_input.Focused(), nullptr);
    EXPECT_EQ(entry.back(), "stop");

    Click(320, 180);
    Send(TextEvent{"ok"});
    Down(10, 10);  // a press elsewhere ends the edit
    EXPECT_EQ(ended, (std::vector<std::string>{"h", "hok"}));
    EXPECT_TRUE(submitted.empty()) << "only the return key submits";

    Click(320, 180);
    Edit(EditKey::Submit);  // return: submitted, then the edit ends
    EXPECT_EQ(submitted, (std::vector<std::string>{"hok"}));
    EXPECT_EQ(ended.back(), "hok");
    EXPECT_EQ(_input.Focused(), nullptr);
    Edit(EditKey::Submit);  // nothing focused
    EXPECT_EQ(submitted.size(), 1u);

    field->interactable = false;
    Click(320, 180);
    EXPECT_EQ(_input.Focused(), nullptr);
}

TEST_F(UiInputTest, AFieldThatAsksForTheFocusTakesTypingFromTheNextUpdate) {
    auto* field = Box("Chat", {0, 0}, {600, 80}).AddComponent<InputField>();
    auto* hidden = Box("Other", {0, 100}, {600, 80}).AddComponent<InputField>();
    Lay();
    hidden->GetNode().SetActive(false);
    hidden->ActivateInputField();
    _input.Update(GetEngine(), {}, 0);
    EXPECT_EQ(_input.Focused(), nullptr) << "a hidden field is not focused";
    field->ActivateInputField();
    EXPECT_EQ(_input.Focused(), nullptr) << "until the next update";
    _input.Update(GetEngine(), {}, 0);
    ASSERT_EQ(_input.Focused(), field);
    Send(TextEvent{"hi"});
    EXPECT_EQ(field->Text(), "hi");
    Edit(EditKey::Leave);
    _input.Update(GetEngine(), {}, 0);
    EXPECT_EQ(_input.Focused(), nullptr) << "one ask, one focus";
}

TEST_F(UiInputTest, PasteAndCopyGoThroughTheClipboard) {
    PlatformServices::SetCurrent(std::make_unique<PlatformHeadless>());
    PlatformServices::Current().SetClipboardText("ABC123");
    auto* field = Box("Code", {0, 0}, {600, 80}).AddComponent<InputField>();
    Lay();
    Edit(EditKey::Paste);  // nothing focused
    EXPECT_EQ(field->Text(), "");
    Click(320, 180);
    Edit(EditKey::Paste);
    EXPECT_EQ(field->Text(), "ABC123");
    field->SetText("XYZ");
    Edit(EditKey::Copy);
    EXPECT_EQ(PlatformServices::Current().ClipboardText(), "XYZ");
    PlatformServices::SetCurrent(nullptr);
}

TEST_F(UiInputTest, ShortcutsClickTheTopmostLiveButtonOfTheirNames) {
    std::vector<std::string> clicked;
    const auto button = [&](const std::string& name, Vec2 at) {
        auto* b = Box(name, at, {150, 150}).AddComponent<Button>();
        b->onClick.Add([&clicked, name] { clicked.push_back(name); });
        return b;
    };
    button("Back", {-300, 0});
    Button* close = button("Close", {300, 0});  // later in the tree: in front
    auto* field = Box("Chat", {0, -250}, {600, 80}).AddComponent<InputField>();
    Lay();
    const std::vector<std::string> back{"Back", "Close"};

    Send(Key(EditKey::Leave, back));
    EXPECT_EQ(clicked, (std::vector<std::string>{"Close"}));
    Send(Key(EditKey::Leave, back, true));         // held down
    Send(Key(EditKey::Leave, back, false, true));  // with a modifier
    EXPECT_EQ(clicked.size(), 1u);
    close->interactable = false;  // the next one of the names answers
    Send(Key(EditKey::Leave, back));
    EXPECT_EQ(clicked, (std::vector<std::string>{"Close", "Back"}));

    // While a field is edited keys edit it; pad buttons still click.
    Click(320, 180 + 125);
    ASSERT_EQ(_input.Focused(), field);
    Send(Key(EditKey::None, back));
    EXPECT_EQ(clicked.size(), 2u);
    Send(ShortcutEvent{back});
    EXPECT_EQ(clicked.size(), 3u);
    EXPECT_EQ(_input.Focused(), field);
}

TEST_F(UiInputTest, TheJoystickFollowsItsPointerOrElseTheKeys) {
    auto* stick = Box("Joystick", {-400, -200}, {200, 200}).AddComponent<VirtualJoystick>();
    stick->radius = 80;  // 40 pixels
    auto* field = Box("Chat", {300, 200}, {200, 80}).AddComponent<InputField>();
    Lay();
    const Vec2 center{320 - 200, 180 + 100};
    Down(center.x + 40, center.y, 7);
    EXPECT_EQ(stick->Axes(), (Vec2{1, 0}));
    Move(center.x, center.y - 80, 7);  // beyond the travel: clamped
    EXPECT_NEAR(stick->Vertical(), 1, 1e-3);
    _input.Update(GetEngine(), {-1, 0}, 0);  // the held stick ignores the keys
    EXPECT_NEAR(stick->Vertical(), 1, 1e-3);
    Up(center.x, center.y - 80, 7);
    EXPECT_EQ(stick->Axes(), (Vec2{}));

    _input.Update(GetEngine(), {1, 1}, 0);
    EXPECT_EQ(stick->Axes(), (Vec2{1, 1}));
    _input.Update(GetEngine(), {0, 1}, 0);
    EXPECT_EQ(stick->Axes(), (Vec2{0, 1}));
    _input.Update(GetEngine(), {}, 0);
    EXPECT_EQ(stick->Axes(), (Vec2{}));
    Click(320 + 150, 180 - 100);  // keys type while a field is edited
    ASSERT_EQ(_input.Focused(), field);
    _input.Update(GetEngine(), {1, 0}, 0);
    EXPECT_EQ(stick->Axes(), (Vec2{}));
}

// A touch-only stick (the HUD's on a desktop) is not the mouse's to grab
// until a finger has touched the screen; the keys drive it all along.
TEST_F(UiInputTest, ATouchOnlyJoystickWaitsForAFinger) {
    auto* stick = Box("Joystick", {-400, -200}, {200, 200}).AddComponent<VirtualJoystick>();
    stick->radius = 80;
    stick->touchOnly = true;
    Lay();
    const Vec2 center{320 - 200, 180 + 100};
    Down(center.x + 40, center.y);
    EXPECT_EQ(stick->Axes(), (Vec2{}));
    EXPECT_FALSE(_input.Interaction().touched);
    Up(center.x + 40, center.y);
    _input.Update(GetEngine(), {0, 1}, 0);
    EXPECT_EQ(stick->Axes(), (Vec2{0, 1}));
    _input.Update(GetEngine(), {}, 0);
    Down(center.x + 40, center.y, 3);
    EXPECT_EQ(stick->Axes(), (Vec2{1, 0}));
    EXPECT_TRUE(_input.Interaction().touched);
    Up(center.x + 40, center.y, 3);
    Down(center.x, center.y + 40);  // after a touch the mouse may grab it too
    EXPECT_EQ(stick->Axes(), (Vec2{0, -1}));
}

TEST_F(UiInputTest, EachPointerIsItsOwn) {
    auto* stick = Box("Joystick", {-400, -200}, {200, 200}).AddComponent<VirtualJoystick>();
    int kills = 0;
    Node& kill = Box("KillButton", {400, -200}, {150, 150});
    kill.AddComponent<Button>()->onClick.Add([&] { ++kills; });
    Lay();
    // One thumb holds the stick to the left, the other taps the button.
    Down(120 - 40, 280, 1);
    Down(520, 280, 2);
    EXPECT_TRUE(_input.Interaction().Pressed(&kill));
    Move(600, 10, 3);  // a finger never pressed
    Up(520, 280, 2);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(_input.Interaction().Pressed(&kill));
    EXPECT_NEAR(stick->Horizontal(), -1, 1e-3);
    Up(120 - 40, 280, 1);
    EXPECT_EQ(stick->Axes(), (Vec2{}));
}

TEST_F(UiInputTest, InteractionTellsTheFocusedFieldAndTheCaretBlink) {
    auto* field = Box("Chat", {0, 0}, {600, 80}).AddComponent<InputField>();
    Lay();
    Click(320, 180);
    _input.Update(GetEngine(), {}, 10.5);
    EXPECT_EQ(_input.Interaction().focused, field);
    EXPECT_TRUE(_input.Interaction().caretVisible);
    _input.Update(GetEngine(), {}, 10.7);
    EXPECT_FALSE(_input.Interaction().caretVisible);
    _input.Unfocus();
    EXPECT_EQ(_input.Interaction().focused, nullptr);
}

}  // namespace
}  // namespace vexor::engine

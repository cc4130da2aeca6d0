/*
 * Checks colour tags in text, listener lists and the UI controls, without drawing anything. The
 * controls are built as components on a node and driven through their methods, as input code would
 * do it. Their events are recorded, so the tests check both the state that results and which
 * changes were announced, in what order. A common theme is bad input: values out of range are
 * clamped, while NaN leaves the old value in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Application.h"
#include "engine/scene/Listeners.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace vexor::engine {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};

TEST(RichText, ParsesColourTagsAndLeavesAnythingElseAsText) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    // Closing a tag brings back the colour around it, so "d" is red again after the green "c". A
    // tag with a colour name, four hex digits or no closing bracket stays in the text as written,
    // in one run with its surroundings.
    const Case cases[] = {
        {"plain", {{"plain", std::nullopt}}},
        {"<color=#FF0000>Red</color> team", {{"Red", kRed}, {" team", std::nullopt}}},
        {"a<color=#ff0000>b<color=#00FF00>c</color>d</color>e",
         {{"a", std::nullopt}, {"b", kRed}, {"c", kGreen}, {"d", kRed}, {"e", std::nullopt}}},
        {"<color=#FF0000>unclosed", {{"unclosed", kRed}}},
        {"stray</color>", {{"stray</color>", std::nullopt}}},
        {"<color=red>x</color>", {{"<color=red>x</color>", std::nullopt}}},
        {"<color=#FF00>x", {{"<color=#FF00>x", std::nullopt}}},
        {"<color=#FF0000", {{"<color=#FF0000", std::nullopt}}},
        {"<b>bold</b>", {{"<b>bold</b>", std::nullopt}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RichText::Parse(c.text), c.runs) << c.text;

    EXPECT_EQ(RichText::Strip("Player <color=#FFFF00>Red</color> was ejected."),
              "Player Red was ejected.");
    // Eight digits carry alpha last: 80 in hex is 128, hence 128 / 255.
    EXPECT_EQ(RichText::ParseColor("#00ff0080")->a, 128 / 255.0f);
    // 0.5 * 255 is 127.5 and rounds up to 128, which is 80 in hex. Alpha is left out of the
    // result.
    EXPECT_EQ(RichText::Hex({1, 0.5f, 0, 1}), "#FF8000");
    EXPECT_EQ(RichText::Colored("x", kRed), "<color=#FF0000>x</color>");
    EXPECT_EQ(RichText::Parse(RichText::Colored("x", kRed)), (std::vector<TextRun>{{"x", kRed}}));
}

class UiTest : public ::testing::Test {
  protected:
    TestApplication app;
    Node* node = app.GetEngine().CreateNode("UI");
};

// An invoke runs the listeners there were when it began, whatever they add
// or remove meanwhile, even from inside a nested invoke.
TEST(Listeners, AnInvokeRunsTheListenersOfItsStart) {
    Listeners<int> event;
    std::vector<std::string> ran;
    // Both ids are captured by reference, as the first listener is added before either is known.
    // They are read during the invokes, when Add has returned the real values.
    std::uint64_t second = 0;
    std::uint64_t added = 0;
    event.Add([&](int n) {
        ran.push_back("first " + std::to_string(n));
        // Keeps the nested invoke, which passes 2, from starting another one without end.
        if (n == 1) {
            event.Remove(second);
            added = event.Add([&](int m) { ran.push_back("added " + std::to_string(m)); });
            event.Invoke(2);  // nested: the same listeners
        }
    });
    second = event.Add([&](int n) { ran.push_back("second " + std::to_string(n)); });
    event.Invoke(1);
    // The removed listener still runs, in the nested invoke and then in the outer one, while the
    // added one runs in neither. Its callable must therefore stay alive until the outer invoke is
    // over.
    EXPECT_EQ(ran, (std::vector<std::string>{"first 1", "first 2", "second 2", "second 1"}));
    // The changes did take effect on the list itself: it holds the first and the added listener.
    EXPECT_EQ(event.Count(), 2u);
    ran.clear();
    event.Invoke(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"first 3", "added 3"}));
    event.Remove(added);
    // Removes itself along with the others while it is running, so the list must not destroy the
    // callable in the middle of its own call.
    event.Add([&](int) { event.Clear(); });
    ran.clear();
    event.Invoke(4);
    EXPECT_EQ(ran, (std::vector<std::string>{"first 4"}));
    EXPECT_EQ(event.Count(), 0u);
    event.Invoke(5);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(UiTest, ButtonClicksOnlyWhenInteractableAndActive) {
    auto* button = node->AddComponent<Button>();
    int clicks = 0;
    const auto id = button->onClick.Add([&] { ++clicks; });
    EXPECT_TRUE(button->Click());
    button->interactable = false;
    EXPECT_FALSE(button->Click());
    button->interactable = true;
    node->SetActive(false);
    EXPECT_FALSE(button->Click());
    node->SetActive(true);
    button->onClick.Remove(id);
    // The result tells whether the button took the click, not whether anybody listened.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ToggleGroupKeepsOneOn) {
    auto* group = node->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> heard;
    for (int i = 0; i < 3; ++i) {
        auto* toggle = node->CreateChild("T" + std::to_string(i))->AddComponent<Toggle>();
        toggle->SetGroup(group);
        toggle->onValueChanged.Add(
            [&heard, i](bool on) { heard.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(toggle);
    }
    toggles[0]->SetIsOn(true);
    EXPECT_TRUE(toggles[1]->Click());
    // The group switches the old toggle off, and that one announces it, before the new one
    // announces that it is on. A listener does not hear of two toggles being on.
    EXPECT_EQ(heard, (std::vector<std::string>{"0+", "0-", "1+"}));
    EXPECT_FALSE(toggles[0]->IsOn());

    toggles[1]->Click();  // the last one on stays on
    EXPECT_TRUE(toggles[1]->IsOn());
    group->allowSwitchOff = true;
    toggles[1]->Click();
    EXPECT_FALSE(group->AnyTogglesOn());

    // Without an event, but the group still counts it as the active one.
    toggles[2]->SetIsOnWithoutNotify(true);
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[2]}));
    toggles[2]->Destroy();
    app.Step();
    EXPECT_EQ(group->Toggles().size(), 2u);
    // The destroyed toggle was on. If the group still held it, this would read a component that is
    // gone.
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiTest, SliderClampsRoundsAndIgnoresNonFiniteValues) {
    auto* slider = node->AddComponent<Slider>();
    std::vector<float> heard;
    slider->onValueChanged.Add([&](float v) { heard.push_back(v); });
    slider->SetRange(10, 0);  // reversed ends are swapped
    slider->SetValue(4.6f);
    slider->SetValue(std::numeric_limits<float>::quiet_NaN());
    slider->SetValue(50);
    slider->wholeNumbers = true;
    slider->SetValue(3.4f);
    slider->SetValue(3.2f);  // rounds to the same value: no event
    // Three events from five calls: NaN is ignored, 50 is clamped to 10, 3.4 rounds to 3, and 3.2
    // changes nothing.
    EXPECT_EQ(heard, (std::vector<float>{4.6f, 10, 3}));
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.3f);
    // Clamped to 1 before it is turned into a value, so the slider ends at the top of its range.
    slider->SetNormalizedValue(2);
    EXPECT_EQ(slider->Value(), 10);
}

TEST_F(UiTest, InputFieldCutsAtTheCharacterLimitOnCodePoints) {
    auto* field = node->AddComponent<InputField>();
    field->characterLimit = 5;
    std::vector<std::string> ended;
    field->onEndEdit.Add([&](const std::string& text) { ended.push_back(text); });
    // Five characters take six bytes here, as the accented letter needs two in UTF-8. A cut after
    // five bytes would lose the "o", and in other texts it could split a character.
    field->SetText("héllo wörld");
    EXPECT_EQ(field->Text(), "héllo");
    field->SetText("ab");
    // Room is left for three characters, so the "!" is dropped. The call still returns true, as
    // part of the text was taken.
    EXPECT_TRUE(field->Type("日本語!"));
    EXPECT_EQ(field->Text(), "ab日本語");
    field->interactable = false;
    EXPECT_FALSE(field->Type("x"));
    // The edit can still be ended, and is announced, although the field no longer takes typing.
    field->EndEdit();
    EXPECT_EQ(ended, (std::vector<std::string>{"ab日本語"}));
}

TEST_F(UiTest, ScrollRectClampsItsNormalizedPosition) {
    auto* scroll = node->AddComponent<ScrollRect>();
    scroll->SetNormalizedPosition({2, -1});
    EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{1, 0}));
    // NaN passes ordinary less-than and greater-than tests unnoticed, so a plain clamp is not
    // enough; the old position has to stay.
    scroll->SetVerticalNormalizedPosition(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{1, 0}));
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_EQ(scroll->NormalizedPosition().y, 0.25f);
}

}  // namespace
}  // namespace vexor::engine

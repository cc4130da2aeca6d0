/*
 * Runs a puzzle in which toggle buttons worth 1, 2, 4 and so on add up to a power that must equal
 * a random target on a dial. BuildPanel makes the nodes and passes them to Bind; Reset then draws
 * a target and shuffles the buttons. Each toggle swings the needle and locks the buttons, and
 * after a delay the sum is compared with the target: a match goes to Finish, anything else unlocks
 * them. Power is computed from the toggles whenever needed, so they are the one record of the
 * player's input.
 */
#include "tasks/RegulatePowerTask.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "core/Ease.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/UiKit.h"
#include "tasks/FocusControls.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;

// Needle angle in degrees for each mark, counter-clockwise from straight up: mark 0 is at the far
// left and the last one at the far right. The steps are uneven, so an angle has to be looked up,
// not calculated.
constexpr std::array<float, RegulatePowerTask::kMarks> kAngles = {42,    33,  21.5f,  8.3f,
                                                                  -6.2f, -19, -31.5f, -42};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDialColour{0.07f, 0.08f, 0.17f, 1};
constexpr Color kNeedleColour{0.99f, 0.45f, 0.2f, 1};
constexpr Color kOffColour{0.25f, 0.28f, 0.42f, 1};
constexpr Vec2 kDialCentre{0, -60};
constexpr float kMarkRadius = 205;
constexpr float kButtonSpacing = 230;
constexpr float kButtonY = -250;

std::size_t Index(int i) {
    return static_cast<std::size_t>(i);
}

// A needle turning about its foot at the dial's centre.
engine::Node& MakeNeedle(engine::Node& dial, std::string name, Vec2 size, Color colour) {
    engine::Node& needle = kit::Box(dial, std::move(name), {0, 0}, size);
    // The pivot at the middle of the bottom edge makes rotation swing the tip while the foot stays
    // at the dial's centre.
    needle.Rect().pivot = {0.5f, 0};
    kit::Backdrop(needle, colour).sprite = "rounded";
    needle.GetComponent<engine::Image>()->raycastTarget = false;
    return needle;
}

}  // namespace

// Carries the built nodes from BuildPanel to Bind, which turns these plain pointers into Refs.
struct RegulatePowerTask::Parts {
    std::array<engine::Toggle*, kButtons> buttons{};
    engine::Node* needle = nullptr;
    engine::Node* target = nullptr;
    engine::Node* digits = nullptr;
    engine::Node* focus = nullptr;
};

// Values outside the marks are held to the first or last one, so the table is never read out of
// range.
float RegulatePowerTask::Angle(int value) {
    return kAngles[Index(std::clamp(value, 0, kMarks - 1))];
}

void RegulatePowerTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    auto& task = *panel.AddComponent<RegulatePowerTask>();
    GameTask::Parts frame = BuildFrame(panel, {820, 640});
    engine::Node& body = *frame.m_Popup.Get();
    kit::Label(body, "Title", "Match the power to the target", {0, 270}, kit::kBodySize);
    Parts parts;

    // A box without size serves as the origin: the marks, both needles and the hub are placed
    // relative to the point the needles turn about.
    engine::Node& dial = kit::Box(body, "Dial", kDialCentre, {0, 0});
    engine::Node& face = kit::Box(dial, "Face", {0, 90}, {500, 320});
    kit::Backdrop(face, kDialColour).sprite = "rounded";
    face.GetComponent<engine::Image>()->raycastTarget = false;
    engine::Node& digits = kit::Box(dial, "Digits", {0, 0}, {0, 0});
    for (int value = 0; value < kMarks; ++value) {
        const float radians = Angle(value) * std::numbers::pi_v<float> / 180;
        // Counter-clockwise from up means x is minus the sine. Mark 0 at 42 degrees lands at about
        // (-137, 152), in line with a needle rotated by the same angle.
        const Vec2 at{-kMarkRadius * std::sin(radians), kMarkRadius * std::cos(radians)};
        engine::Text& mark =
            kit::Label(digits, "Mark" + std::to_string(value), std::to_string(value), at);
        mark.alignment = engine::TextAlignment::Center;
        mark.GetNode().Rect().sizeDelta = {56, 56};
        // MarkOutlineImage finds this node by the name "Outline" and its mark by child position,
        // so `digits` must hold just the marks, in order of value.
        engine::Node& outline = kit::Box(mark.GetNode(), "Outline", {0, 0}, {56, 56});
        kit::Backdrop(outline, kTargetColour).sprite = "ring";
        outline.GetComponent<engine::Image>()->raycastTarget = false;
    }
    parts.digits = &digits;
    parts.target = &MakeNeedle(dial, "TargetNeedle", {14, 170}, kTargetColour);
    parts.needle = &MakeNeedle(dial, "Needle", {20, 185}, kNeedleColour);
    engine::Node& hub = kit::Box(dial, "Hub", {0, 0}, {44, 44});
    kit::Backdrop(hub, kWhite).sprite = "circle";
    hub.GetComponent<engine::Image>()->raycastTarget = false;

    for (int i = 0; i < kButtons; ++i) {
        // Button 0 lands at x = -230, button 1 at 0 and button 2 at 230. Update uses the same
        // formula for the focus ring, so the two must change together.
        const Vec2 at{kButtonSpacing * static_cast<float>(i - 1), kButtonY};
        engine::Node& button = kit::Box(body, "Button" + std::to_string(i), at, {180, 84});
        kit::Backdrop(button, kOffColour).sprite = "rounded";
        // The label shows the weight that Power gives this button.
        kit::Label(button, "Label", std::to_string(1 << i), {24, 0}, kit::kTitleSize)
            .GetNode()
            .Rect()
            .sizeDelta = {100, 84};
        auto& toggle = *button.AddComponent<engine::Toggle>();
        // The callback holds a Ref, not a plain pointer, so a toggle that outlives the task does
        // nothing.
        kit::Bind(toggle, [live = engine::Ref<RegulatePowerTask>(&task)](bool) {
            if (auto* t = live.Get())
                t->OnButtonToggled();
        });
        parts.buttons[Index(i)] = &toggle;
    }
    engine::Node& focus = kit::Box(body, "Focus", {-kButtonSpacing, kButtonY}, {204, 108});
    kit::Backdrop(focus, {1, 1, 1, 0.9f}).sprite = "ring";
    focus.GetComponent<engine::Image>()->raycastTarget = false;
    parts.focus = &focus;

    AddFocusControls(body, task);
    task.SetParts(frame);
    task.Bind(parts);
    panel.SetActive(false);
}

void RegulatePowerTask::Bind(const Parts& parts) {
    for (std::size_t i = 0; i < m_Buttons.size(); ++i)
        m_Buttons[i] = engine::Ref<engine::Toggle>(parts.buttons[i]);
    m_Needle = engine::Ref<engine::Node>(parts.needle);
    m_TargetNeedle = engine::Ref<engine::Node>(parts.target);
    m_Digits = engine::Ref<engine::Node>(parts.digits);
    _focusRing = engine::Ref<engine::Node>(parts.focus);
}

engine::Toggle* RegulatePowerTask::ButtonAt(int i) const {
    return i >= 0 && i < kButtons ? m_Buttons[Index(i)].Get() : nullptr;
}

// Reads the buttons as binary digits, button 0 lowest: with 0 and 2 on, the result is 1 + 4 = 5. A
// missing button counts as off.
int RegulatePowerTask::Power() const {
    int value = 0;
    for (int i = 0; i < kButtons; ++i) {
        if (const engine::Toggle* button = ButtonAt(i); button && button->IsOn())
            value += 1 << i;
    }
    return value;
}

// Gives null for a negative value, one past the last mark, or a missing node, so callers must
// check the result.
engine::Image* RegulatePowerTask::MarkOutlineImage(int value) const {
    engine::Node* digits = m_Digits.Get();
    if (!digits || value < 0 || Index(value) >= digits->ChildCount())
        return nullptr;
    engine::Node* outline = digits->Child(Index(value))->FindChild("Outline");
    return outline ? outline->GetComponent<engine::Image>() : nullptr;
}

float RegulatePowerTask::MarkOutline(int value) const {
    const engine::Image* outline = MarkOutlineImage(value);
    return outline && outline->Enabled() ? kMarkOutlineWidth : 0;
}

void RegulatePowerTask::Reset() {
    // Input is off while the buttons are being set, so a toggle callback raised by SetIsOn returns
    // at once and neither locks the buttons nor starts a check.
    m_IsInput = false;
    m_Ans = std::uniform_int_distribution<int>(0, kMarks - 1)(_random);
    if (engine::Node* target = m_TargetNeedle.Get()) {
        MoveNeedle(*target, m_Ans);
        // Finish turns the target white, so its colour has to be restored for the new round.
        target->GetComponent<engine::Image>()->color = kTargetColour;
    }
    std::uniform_real_distribution<float> coin(0, 1);
    for (int i = 0; i < kButtons; ++i) {
        if (engine::Toggle* button = ButtonAt(i))
            button->SetIsOn(coin(_random) > 0.5f);
    }
    // A solved round ends with the buttons locked, and this is where they open again.
    SetPressable(true);
    for (int value = 0; value < kMarks; ++value) {
        if (engine::Image* outline = MarkOutlineImage(value)) {
            outline->SetEnabled(value == m_Ans);
            outline->color = kTargetColour;
        }
    }
    // Never a solved start: the first button flips.
    if (Power() == m_Ans) {
        if (engine::Toggle* first = ButtonAt(0))
            first->SetIsOn(!first->IsOn());
    }
    // Comes after the possible flip so that the needle shows the final sum.
    if (engine::Node* needle = m_Needle.Get())
        MoveNeedle(*needle, Power());
    _focus = 0;
    m_IsInput = true;
}

void RegulatePowerTask::MoveNeedle(engine::Node& needle, int value) {
    engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
    // Ends a swing still under way, so that two tweens don't drive the same rotation.
    tweens.Kill(needle);
    tweens.Rotate(needle, {0, 0, Angle(value)}, kNeedleSeconds)
        .SetEase(&core::Utils::Ease::CubicOut);
}

void RegulatePowerTask::SetPressable(bool pressable) {
    for (auto& button : m_Buttons) {
        if (engine::Toggle* toggle = button.Get())
            toggle->interactable = pressable;
    }
}

// Handles one press at a time: the needle moves at once, while the verdict waits for kLockSeconds
// with the buttons locked.
void RegulatePowerTask::OnButtonToggled() {
    if (!m_IsInput)
        return;
    const int value = Power();
    if (engine::Node* needle = m_Needle.Get())
        MoveNeedle(*needle, value);
    SetPressable(false);
    if (auto* sounds = audio::SoundManager::i())
        sounds->PlayEffect(audio::SoundClips::kSwitchFlip, false, kFlipVolume);
    // The sum is captured at the moment of the press, so the verdict is on the same value the
    // needle was sent to.
    Invoke(kLockSeconds, [this, value] {
        if (value == m_Ans)
            Finish();
        else
            SetPressable(true);
    });
}

// Shows the match in white before reporting it. The task counts as complete immediately, but
// OnTaskCompleted waits for kReportDelay so the player can see the change.
void RegulatePowerTask::Finish() {
    if (engine::Node* target = m_TargetNeedle.Get())
        engine::Tweens::Of(GetEngine()).Colour(*target->GetComponent<engine::Image>(), kWhite, 0.2);
    if (engine::Image* outline = MarkOutlineImage(m_Ans))
        outline->color = kWhite;
    _isComplete = true;
    Invoke(kReportDelay, [this] { OnTaskCompleted(); });
}

// The buttons form a single row, so vertical movement is ignored. The focus stops at either end
// and doesn't wrap.
void RegulatePowerTask::MoveFocus(int dx, int) {
    _focus = std::clamp(_focus + dx, 0, kButtons - 1);
}

void RegulatePowerTask::PressFocused() {
    if (engine::Toggle* button = ButtonAt(_focus))
        button->Click();
}

// Colours are taken from the toggles on each update, so they follow both the player's presses and
// the states that Reset sets.
void RegulatePowerTask::Update() {
    constexpr Color kOnColour = kit::kAccentColour;
    for (int i = 0; i < kButtons; ++i) {
        engine::Toggle* button = ButtonAt(i);
        if (auto* face = button ? button->GetNode().GetComponent<engine::Image>() : nullptr)
            face->color = button->IsOn() ? kOnColour : kOffColour;
    }
    if (engine::Node* focus = _focusRing.Get())
        focus->SetAnchoredPosition({kButtonSpacing * static_cast<float>(_focus - 1), kButtonY});
}

}  // namespace vexor::tasks

/*
 * Builds the four-tube panel and runs its play: a slider pushed to its end locks its tube, and the
 * last lock reports the task. `BuildPanel` makes the node tree and then has `Bind` keep references
 * to the parts that the other methods reach by tube number. Pointer drags and keys both end in a
 * slider value, which `OnSliderValueChanged` turns into stable flags, lights and completion.
 * `Reset` deals a new start with `m_IsInput` off, so that its own slider changes do not count as
 * play. `Update` redraws the tubes from the slider values, flags and animators.
 */
#include "tasks/DeStablizerTask.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "hud/UiKit.h"
#include "tasks/FocusControls.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;

constexpr Color kGlassColour{0.06f, 0.07f, 0.14f, 1};
constexpr Color kUnstableFluid{0.72f, 0.33f, 0.95f, 1};
constexpr Color kStableFluid{0.25f, 0.85f, 0.95f, 1};
constexpr Color kMaskColour{0.34f, 1, 0.34f, 0.22f};
// Tube i is centred at kTubeSpacing * (i - 1.5), which gives -315, -105, 105 and 315. `BuildTube`
// and `Update` both use this formula, so the focus only meets its tube while the two agree.
constexpr float kTubeSpacing = 210;
constexpr float kTubeY = 20;
constexpr Vec2 kGlassSize{96, 320};
constexpr float kLightY = 190;
constexpr float kSliderX = 76;  // beside the glass, pushed upwards
constexpr float kFluidWidth = 64;

// Blends linearly from `a` at t = 0 to `b` at t = 1 but keeps the alpha of `a`, so a tint leaves
// the opacity alone. `t` is not clamped.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// Adds a decorative image to a tube. It is no raycast target, so it cannot take pointer presses
// meant for the slider.
engine::Image& Piece(engine::Node& tube, std::string name, Vec2 at, Vec2 size,
                     std::string_view sprite, Color colour) {
    engine::Image& image = kit::Backdrop(kit::Box(tube, std::move(name), at, size), colour);
    image.sprite = std::string(sprite);
    image.raycastTarget = false;
    return image;
}

engine::AnimatorController Looping(std::string_view state, float seconds) {
    engine::AnimatorController controller;
    controller.defaultState = std::string(state);
    controller.states = {{std::string(state), seconds, true, 1, {}}};
    return controller;
}

// Rests in "Idle" until `OnSliderValueChanged` plays "Blink", which runs once. `ShowTube` compares
// the state's name with "Blink", so a rename has to be made in all three places.
engine::AnimatorController Outline() {
    engine::AnimatorController controller;
    controller.defaultState = "Idle";
    controller.states = {{"Idle", 1, true, 1, {}}, {"Blink", 0.6f, false, 1, {}}};
    return controller;
}

// "Finish" is the default state, so the state's name cannot tell whether the finish has begun. The
// animator's enabled flag does: `Reset` clears it and the delayed call after completion sets it.
engine::AnimatorController Finish() {
    engine::AnimatorController controller;
    controller.defaultState = "Finish";
    controller.states = {{"Finish", 1.2f, false, 1, {}}};
    return controller;
}

// A tube with its children by the names the panel looks up.
void BuildTube(engine::Node& tubes, int i, DeStablizerTask& task) {
    const float x = kTubeSpacing * (static_cast<float>(i) - 1.5f);
    engine::Node& tube = kit::Box(tubes, "Tube" + std::to_string(i), {x, kTubeY}, {200, 440});
    Piece(tube, "Glass", {0, 0}, kGlassSize, "rounded", kGlassColour);
    // The fluid starts with no height, 12 above the bottom of the glass (y = -148). `ShowTube`
    // sets its height to at most 320 - 24 = 296, which leaves the same 12 free at the top.
    engine::Image& fluid = Piece(tube, "Fluid", {0, 12 - kGlassSize.y / 2}, {kFluidWidth, 0},
                                 "rounded", kUnstableFluid);
    // With the pivot on the bottom edge, a greater height extends the fluid upwards only; a
    // centred pivot would grow it in both directions.
    fluid.GetNode().Rect().pivot = {0.5f, 0};
    Piece(tube, "TubeMask", {0, 0}, kGlassSize, "rounded", kMaskColour);
    Piece(tube, "RedLightUpper", {0, kLightY}, {44, 44}, "circle", DeStablizerTask::m_Red)
        .GetNode()
        .AddComponent<engine::Animator>()
        ->SetController(Looping("Blink", 1));
    Piece(tube, "GreenLightUpperOutline", {0, kLightY}, {70, 70}, "ring", DeStablizerTask::m_Green)
        .GetNode()
        .AddComponent<engine::Animator>()
        ->SetController(Outline());
    Piece(tube, "RedLightLower", {0, -kLightY}, {44, 44}, "circle", DeStablizerTask::m_Red);
    engine::Node& slider = kit::Box(tube, "Slider", {kSliderX, 0}, {44, kGlassSize.y});
    engine::Slider& push = *slider.AddComponent<engine::Slider>();
    push.direction = engine::Slider::Direction::BottomToTop;
    // The callback holds a `Ref` and checks it, so a slider that outlives the task does nothing.
    // The value it passes is ignored because the handler reads the slider itself.
    kit::Bind(push, [live = engine::Ref<DeStablizerTask>(&task), i](float) {
        if (auto* t = live.Get())
            t->OnSliderValueChanged(i);
    });
    // As authored: unstable, its mask off.
    tube.FindChild("TubeMask")->SetActive(false);
}

}  // namespace

void DeStablizerTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    // The component has to exist before the tubes, since their slider callbacks capture a
    // reference to it.
    auto& task = *panel.AddComponent<DeStablizerTask>();
    GameTask::Parts frame = BuildFrame(panel, {940, 600});
    engine::Node& body = *frame.m_Popup.Get();
    kit::Label(body, "Title", "Push every slider to stabilise its tube", {0, 255}, kit::kBodySize);
    // The focus lights the column of its tube from behind.
    engine::Node& focus = kit::Box(body, "Focus", {0, 0}, {200, 560});
    kit::Backdrop(focus, {1, 1, 1, 0.12f}).sprite = "rounded";
    focus.GetComponent<engine::Image>()->raycastTarget = false;
    task._focusRing = engine::Ref<engine::Node>(&focus);
    // Holds the tubes and nothing else, in order, because `Bind` takes child i as tube i.
    engine::Node& tubes = kit::Box(body, "Tubes", {0, 0}, {0, 0});
    for (int i = 0; i < kTubes; ++i)
        BuildTube(tubes, i, task);

    AddFocusControls(body, task);
    panel.AddComponent<engine::Animator>()->SetController(Finish());
    task.SetParts(frame);
    task.Bind(tubes);
    panel.SetActive(false);
}

// Expects the finished tree from `BuildTube`: the children are looked up by name and used without
// a null check, so a renamed or absent child breaks here.
void DeStablizerTask::Bind(engine::Node& tubes) {
    for (std::size_t i = 0; i < m_Tubes.size(); ++i) {
        engine::Node* tube = tubes.Child(i);
        m_Tubes[i] = engine::Ref<engine::Node>(tube);
        m_Slider[i] =
            engine::Ref<engine::Slider>(tube->FindChild("Slider")->GetComponent<engine::Slider>());
        m_GreenOutLine[i] = engine::Ref<engine::Animator>(
            tube->FindChild("GreenLightUpperOutline")->GetComponent<engine::Animator>());
        m_TubeMask[i] = engine::Ref<engine::Node>(tube->FindChild("TubeMask"));
        m_RedLightUpper[i] = engine::Ref<engine::Image>(
            tube->FindChild("RedLightUpper")->GetComponent<engine::Image>());
        m_RedLightLower[i] = engine::Ref<engine::Image>(
            tube->FindChild("RedLightLower")->GetComponent<engine::Image>());
    }
}

engine::Animator* DeStablizerTask::PanelAnimator() const {
    return GetNode().GetComponent<engine::Animator>();
}

bool DeStablizerTask::Finishing() const {
    const engine::Animator* animator = PanelAnimator();
    return animator && animator->Enabled();
}

// Does nothing for a tube that is already stable, so repeated values above the threshold are
// harmless. Otherwise the slider locks, the mask shows and both red lights go out.
void DeStablizerTask::SetTubeStable(int tube) {
    if (!InRange(tube) || m_IsTubeStable[Index(tube)])
        return;
    if (engine::Slider* slider = SliderAt(tube))
        slider->interactable = false;
    m_IsTubeStable[Index(tube)] = true;
    if (engine::Node* mask = Mask(tube))
        mask->SetActive(true);
    for (engine::Image* light : {UpperLight(tube), LowerLight(tube)}) {
        if (light)
            light->GetNode().SetActive(false);
    }
}

// The exact reverse of `SetTubeStable`, again only on a change; the two must switch the same set
// of parts or a tube ends up half in each state.
void DeStablizerTask::SetTubeUnstable(int tube) {
    if (!InRange(tube) || !m_IsTubeStable[Index(tube)])
        return;
    if (engine::Slider* slider = SliderAt(tube))
        slider->interactable = true;
    m_IsTubeStable[Index(tube)] = false;
    if (engine::Node* mask = Mask(tube))
        mask->SetActive(false);
    for (engine::Image* light : {UpperLight(tube), LowerLight(tube)}) {
        if (light)
            light->GetNode().SetActive(true);
    }
}

void DeStablizerTask::ColourLights(int tube, float value) {
    for (engine::Image* light : {UpperLight(tube), LowerLight(tube)}) {
        if (light)
            light->color = value >= kGreenValue ? m_Green : m_Red;
    }
}

void DeStablizerTask::Reset() {
    // One tube is chosen to be unstable whatever the draws below say. Without it all four could
    // come up stable, leaving nothing to push.
    const int unstable = std::uniform_int_distribution<int>(0, kTubes - 1)(_random);
    m_IsInput = false;
    // `Update` and `Finishing` take an enabled panel animator for a running finish, so it must be
    // off while the game is played.
    if (engine::Animator* animator = PanelAnimator())
        animator->SetEnabled(false);
    std::uniform_real_distribution<float> chance(0, 1);
    for (int t = 0; t < kTubes; ++t) {
        if (engine::Image* upper = UpperLight(t))
            upper->GetNode().GetComponent<engine::Animator>()->SetEnabled(true);
        const float r = chance(_random);
        engine::Slider* slider = SliderAt(t);
        if (!slider)
            continue;
        // Each tube other than the chosen one has about an even chance: a draw of 0.7 leaves it
        // unstable at 0, a draw of 0.3 makes it stable at 1.
        if (t == unstable || r > 0.5f) {
            slider->SetValue(0);
            SetTubeUnstable(t);
        } else {
            slider->SetValue(1);
            SetTubeStable(t);
        }
        // The lights tell the slider's value from the start, not the last game's.
        ColourLights(t, slider->Value());
    }
    // The focus starts on a tube that surely needs work, so the first key press has an effect.
    _focus = unstable;
    m_IsInput = true;
}

void DeStablizerTask::OnSliderValueChanged(int tube) {
    engine::Slider* slider = SliderAt(tube);
    if (!m_IsInput || !slider)
        return;
    const float value = slider->Value();
    // The threshold sits just under 1, so a drag that stops at 0.995 still counts. At 0.75 the
    // lights are already green, but the tube stays unstable.
    if (value >= kStableValue) {
        SetTubeStable(tube);
        if (engine::Animator* outline = m_GreenOutLine[Index(tube)].Get())
            outline->Play("Blink", 0);
        const bool all = std::all_of(m_IsTubeStable.begin(), m_IsTubeStable.end(),
                                     [](bool stable) { return stable; });
        // `_isComplete` lets the task be reported once only. The report goes out at once; just the
        // finish animation waits for kFinishDelay.
        if (all && !_isComplete) {
            _isComplete = true;
            OnTaskCompleted();
            Invoke(kFinishDelay, [this] {
                if (engine::Animator* animator = PanelAnimator()) {
                    animator->SetEnabled(true);
                    animator->Play("Finish");
                }
            });
        }
    } else {
        SetTubeUnstable(tube);
    }
    ColourLights(tube, value);
}

// Sideways movement is applied first, so a push in the same call goes to the newly focused tube.
// Up is negative: dy = -1 pushes by +0.25, dy = 1 pulls by 0.25.
void DeStablizerTask::MoveFocus(int dx, int dy) {
    _focus = std::clamp(_focus + dx, 0, kTubes - 1);
    if (dy != 0)
        Push(-kKeyStep * static_cast<float>(dy));
}

void DeStablizerTask::PressFocused() {
    Push(kKeyStep);
}

// Checks `interactable` itself because it sets the value directly; otherwise a key could still
// move the slider of a locked tube. From 0, four steps reach 1, and the third, at 0.75, turns the
// lights green.
void DeStablizerTask::Push(float step) {
    engine::Slider* slider = SliderAt(_focus);
    if (slider && slider->interactable)
        slider->SetValue(slider->Value() + step);
}

void DeStablizerTask::Update() {
    const engine::Animator* finish = PanelAnimator();
    // The value 1 stands for "no finish running", so a finished animation and a disabled one draw
    // the same plain glass.
    const float time =
        finish && finish->Enabled() ? std::min(finish->CurrentState().normalizedTime, 1.f) : 1;
    for (int t = 0; t < kTubes; ++t)
        ShowTube(t, time);
    if (engine::Node* focus = _focusRing.Get()) {
        // A quarter of the slider's offset (19) shifts the focus off the tube's centre, so that it
        // takes in glass and slider together: tube 0 gives -315 + 19 = -296.
        focus->SetAnchoredPosition(
            {kTubeSpacing * (static_cast<float>(_focus) - 1.5f) + kSliderX / 4, -10});
        focus->SetActive(!_isComplete);
    }
}

// The fluid stands at the slider's value; the upper light pulses while its
// animator runs; the outline flashes as it blinks and stays on a stable tube;
// the finish (`finish` < 1) washes the glass green.
void DeStablizerTask::ShowTube(int t, float finish) {
    engine::Node* tube = Tube(t);
    engine::Slider* slider = SliderAt(t);
    if (!tube || !slider)
        return;
    const bool stable = IsStable(t);
    if (engine::Node* fluid = tube->FindChild("Fluid")) {
        fluid->Rect().sizeDelta = {kFluidWidth, (kGlassSize.y - 24) * slider->NormalizedValue()};
        fluid->GetComponent<engine::Image>()->color = stable ? kStableFluid : kUnstableFluid;
    }
    engine::Image* upper = UpperLight(t);
    const auto* pulse = upper ? upper->GetNode().GetComponent<engine::Animator>() : nullptr;
    if (pulse && pulse->Enabled()) {
        const float phase = pulse->CurrentState().normalizedTime * 2 * std::numbers::pi_v<float>;
        // The alpha swings between 1 and 0.3, once per pass of the animation: full at its start,
        // 0.3 at its middle.
        upper->SetAlpha(0.65f + 0.35f * std::cos(phase));
    }
    if (engine::Animator* outline = m_GreenOutLine[Index(t)].Get()) {
        const engine::AnimatorStateInfo state = outline->CurrentState();
        const bool flashing = state.name == "Blink" && state.normalizedTime < 1;
        // Cuts the blink into six equal parts and darkens the odd ones. At 0.25, 0.25 * 6 = 1.5
        // truncates to 1, which is dark; at 0.4 it is 2, which is lit.
        const bool dark = flashing && static_cast<int>(state.normalizedTime * 6) % 2 == 1;
        outline->GetNode().GetComponent<engine::Image>()->SetAlpha(stable && !dark ? 1 : 0);
    }
    if (engine::Node* glass = tube->FindChild("Glass")) {
        // Half a sine wave: the tint is nil at the start, strongest at the middle with 0.6 of the
        // green, and gone again at the end, so the glass returns to its own colour.
        const float wash = finish < 1 ? std::sin(finish * std::numbers::pi_v<float>) : 0;
        glass->GetComponent<engine::Image>()->color = Mix(kGlassColour, m_Green, 0.6f * wash);
    }
}

}  // namespace vexor::tasks

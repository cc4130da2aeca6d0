/*
 * Builds and runs the gauge puzzle. BuildPanel makes the node tree, wires press and release of the
 * control to OnPointerDown and OnPointerUp, and hands the drawn parts to Bind. While isDragging is
 * set, Update adds frame time to m_CurrTime and works out the fill from that total, so a release
 * pauses the cooling and only Reset brings the heat back. Reaching kDoneFill leads to Complete,
 * which sets _isComplete and so shuts out later presses.
 */
#include "tasks/RegulateTemperatureTask.h"

#include <algorithm>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"
#include "tasks/FocusControls.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;
using Clips = audio::SoundClips;

constexpr Color kHot{0.95f, 0.33f, 0.2f, 1};
constexpr Color kCool{0.25f, 0.7f, 0.98f, 1};
constexpr Color kGaugeColour{0.06f, 0.07f, 0.14f, 1};
constexpr Color kGlowColour{0.2f, 0.78f, 0.35f, 1};
constexpr Color kControlColour{0.22f, 0.45f, 0.95f, 1};
constexpr float kFillerWidth = 480;

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

int PlayClip(std::string_view clip, bool loop, float volume) {
    auto* sounds = audio::SoundManager::i();
    return sounds ? sounds->PlayEffect(clip, loop, volume) : 0;
}

}  // namespace

// Carries raw pointers from BuildPanel to Bind, which turns them into Refs. Inside the class this
// name hides GameTask::Parts, so the frame's parts are spelled out in full.
struct RegulateTemperatureTask::Parts {
    engine::Image* filler = nullptr;
    engine::Text* tapHold = nullptr;
    engine::Image* glow = nullptr;
    engine::Node* control = nullptr;
};

namespace {

// The control (and the press key, through its focus control) acts while held.
void BindHold(engine::Button& button, RegulateTemperatureTask& task) {
    button.onPress.Add(kit::Handler(task, &RegulateTemperatureTask::OnPointerDown));
    button.onRelease.Add(kit::Handler(task, &RegulateTemperatureTask::OnPointerUp));
}

}  // namespace

void RegulateTemperatureTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    auto& task = *panel.AddComponent<RegulateTemperatureTask>();
    GameTask::Parts frame = BuildFrame(panel, {700, 600});
    engine::Node& body = *frame.m_Popup.Get();
    kit::Label(body, "Title", "Cool the reactor", {0, 250}, kit::kBodySize);
    Parts parts;

    engine::Node& glow = kit::Box(body, "Glow", {0, 110}, {560, 124});
    parts.glow = &kit::Backdrop(glow, kGlowColour);
    parts.glow->sprite = "rounded";
    parts.glow->raycastTarget = false;
    engine::Node& gauge = kit::Box(body, "Gauge", {0, 110}, {520, 84});
    kit::Backdrop(gauge, kGaugeColour).sprite = "rounded";
    engine::Node& filler = kit::Box(gauge, "Filler", {0, 0}, {kFillerWidth, 56});
    parts.filler = &kit::Backdrop(filler, kHot);
    parts.filler->sprite = "rounded";
    parts.filler->raycastTarget = false;
    // Where the gauge must come down to.
    engine::Node& mark = kit::Box(gauge, "Target", {kFillerWidth * (kDoneFill - 0.5f), 0}, {6, 76});
    // The filler runs from -240 to 240, so the mark stands at 480 * (0.33 - 0.5) = -81.6, 33% of
    // the way from the left edge.
    kit::Backdrop(mark, {1, 1, 1, 0.9f}).raycastTarget = false;
    parts.tapHold = &kit::Label(body, "TapHold", "Press and hold to cool", {0, 20});

    engine::Node& control = kit::Box(body, "Hold", {0, -150}, {200, 200});
    kit::Backdrop(control, kControlColour).sprite = "circle";
    BindHold(*control.AddComponent<engine::Button>(), task);
    parts.control = &control;

    AddFocusControls(body, task);
    // PressFocused does nothing in this puzzle, so the press key needs the same hold handlers as
    // the control.
    if (engine::Node* press = body.FindChild("FocusPress"))
        BindHold(*press->GetComponent<engine::Button>(), task);
    task.SetParts(frame);
    task.Bind(parts);
    panel.SetActive(false);
}

void RegulateTemperatureTask::Bind(const Parts& parts) {
    m_FillerImg = engine::Ref<engine::Image>(parts.filler);
    m_TapHold = engine::Ref<engine::Text>(parts.tapHold);
    m_GlowImg = engine::Ref<engine::Image>(parts.glow);
    _control = engine::Ref<engine::Node>(parts.control);
}

// Without a filler image the gauge reads as full and so cannot count as finished.
float RegulateTemperatureTask::Fill() const {
    const engine::Image* filler = m_FillerImg.Get();
    return filler ? filler->fillAmount : 1;
}

engine::Node* RegulateTemperatureTask::Control() const {
    return _control.Get();
}

void RegulateTemperatureTask::SetFill(float fill) {
    if (engine::Image* filler = m_FillerImg.Get()) {
        filler->fillAmount = fill;
        // The colour spans the part that can be cooled: fill 1 gives t = 1 (hot), 0.665 gives 0.5
        // and 0.33 gives 0 (cool). The clamp keeps a frame's overshoot at cool.
        filler->color =
            Mix(kCool, kHot, std::clamp((fill - kDoneFill) / (1 - kDoneFill), 0.f, 1.f));
    }
}

void RegulateTemperatureTask::Reset() {
    SetFill(1);
    if (engine::Text* tapHold = m_TapHold.Get())
        tapHold->GetNode().SetActive(true);
    if (engine::Image* glow = m_GlowImg.Get())
        glow->GetNode().SetActive(false);
    m_CurrTime = 0;
    m_ProgressSound = -1;
}

void RegulateTemperatureTask::OnPointerDown() {
    // A solved gauge takes no more cooling.
    if (isDragging || _isComplete)
        return;
    isDragging = true;
    if (engine::Text* tapHold = m_TapHold.Get())
        tapHold->GetNode().SetActive(false);
    PlayClip(Clips::kTemperatureStart, false, 1);
}

// After Update has completed the gauge, the release finds _isComplete set and just ends the sound
// and the hold. An early release brings the hint back and keeps m_CurrTime.
void RegulateTemperatureTask::OnPointerUp() {
    StopProgressSound();
    if (Fill() <= kDoneFill && !_isComplete) {
        Complete(kEndOnReleaseVolume);
    } else if (!_isComplete) {
        if (engine::Text* tapHold = m_TapHold.Get())
            tapHold->GetNode().SetActive(true);
    }
    isDragging = false;
}

void RegulateTemperatureTask::Update() {
    if (!isDragging)
        return;
    auto* sounds = audio::SoundManager::i();
    // Id 0 means the loop was stopped; an id whose sound has ended is replaced too, so the loop
    // lasts as long as the hold.
    if (sounds && (m_ProgressSound == 0 || !sounds->IsEffectPlaying(m_ProgressSound)))
        m_ProgressSound = sounds->PlayEffect(Clips::kTemperatureProgress, true, kProgressVolume);
    m_CurrTime += GetEngine().DeltaTime();
    // Held for 4 s the gauge reads 1 - 4 * 0.66 / 8 = 0.67; it passes 0.33 at about 8.12 s.
    SetFill(1 - m_CurrTime * kDrop / m_MaxTime);
    if (Fill() <= kDoneFill && !_isComplete) {
        // Ends the hold although the control may still be down.
        isDragging = false;
        StopProgressSound();
        Complete(1);
    }
}

void RegulateTemperatureTask::Complete(float endVolume) {
    SetFill(kDoneFill);
    if (engine::Image* glow = m_GlowImg.Get())
        glow->GetNode().SetActive(true);
    PlayClip(Clips::kTemperatureEnd, false, endVolume);
    // Set before the report, so code reached from OnTaskCompleted already sees a solved gauge.
    _isComplete = true;
    OnTaskCompleted();
}

// The loop keeps its source until stopped. Ids name sources, not sounds:
// once stopped the id is forgotten, so that a later stop cannot end another
// component's sound on the same source.
void RegulateTemperatureTask::StopProgressSound() {
    auto* sounds = audio::SoundManager::i();
    // Neither 0 nor -1 names a sound, so neither is passed to StopEffect.
    if (sounds && m_ProgressSound > 0)
        sounds->StopEffect(m_ProgressSound);
    m_ProgressSound = 0;
}

void RegulateTemperatureTask::Stop() {
    isDragging = false;
    StopProgressSound();
}

void RegulateTemperatureTask::OnDisable() {
    isDragging = false;
    StopProgressSound();
}

}  // namespace vexor::tasks

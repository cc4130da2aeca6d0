/*
 * Builds the wire panel and runs its rules. Reset deals a fresh pile through Restart and AddWires;
 * presses and the focus keys both end in OnWireClicked, which leads to RemoveWire or LoseLife. The
 * order of the container's children is the pile itself: later children lie higher, and the last
 * one counts as the top. Removed wires stay in the tree while they fade, so _removing records them
 * and Wires leaves them out. Update draws the feedback each frame from the animator's state and
 * the current focus.
 */
#include "tasks/WireRemovalTask.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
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

constexpr Vec2 kWireSize{560, 44};
constexpr Vec2 kCapSize{40, 60};
constexpr float kPileScale = 0.72f;  // the pile's reach fits under the header
constexpr Color kCapColour{0.62f, 0.66f, 0.74f, 1};
constexpr Color kHeartColour{0.9f, 0.22f, 0.26f, 1};
constexpr Color kWrongColour{0.95f, 0.35f, 0.35f, 1};
constexpr float kWrongSeconds = 0.4f;
constexpr float kShake = 16;  // pile units at the start of a wrong pick

// Takes channels on the 0 to 255 scale and gives an opaque colour on the 0 to 1 scale; 222 becomes
// about 0.87.
Color Rgb(float r, float g, float b) {
    return {r / 255, g / 255, b / 255, 1};
}

// The states carry no motion of their own and serve as a clock: ShowWrongWire reads the current
// state's name and progress and moves the pile by them.
engine::AnimatorController PanelAnimations() {
    engine::AnimatorController controller;
    controller.defaultState = "Idle";
    controller.states = {{"Idle", 1, true, 1, {}}, {"WrongWire", kWrongSeconds, false, 1, {}}};
    return controller;
}

// A heart: a square turned on its corner under two round lobes.
engine::Node& MakeHeart(engine::Node& parent, std::string name, Vec2 at) {
    engine::Node& heart = kit::Box(parent, std::move(name), at, {48, 48});
    engine::Node& point = kit::Box(heart, "Point", {0, -4}, {30, 30});
    point.SetLocalRotation({0, 0, 45});
    kit::Backdrop(point, kHeartColour).raycastTarget = false;
    for (const float x : {-10.0f, 10.0f}) {
        engine::Node& lobe = kit::Box(heart, x < 0 ? "Left" : "Right", {x, 8}, {26, 26});
        auto& image = kit::Backdrop(lobe, kHeartColour);
        image.sprite = "circle";
        image.raycastTarget = false;
    }
    return heart;
}

// Walks the whole subtree, because fading a node's image leaves its children as they are: a wire's
// plugs and shine need tweens of their own.
void FadeAll(engine::Tweens& tweens, engine::Node& node) {
    if (auto* image = node.GetComponent<engine::Image>())
        tweens.Fade(*image, 0, WireRemovalTask::kFadeSeconds);
    for (std::size_t i = 0; i < node.ChildCount(); ++i)
        FadeAll(tweens, *node.Child(i));
}

}  // namespace

const std::array<Color, 4> WireRemovalTask::_colors = {Rgb(222, 58, 118), Rgb(60, 122, 225),
                                                       Rgb(178, 29, 193), Rgb(111, 239, 92)};

// Raw pointers that live only while the panel is being built; Bind turns them into Refs, which can
// notice when a node is gone.
struct WireRemovalTask::Parts {
    engine::Node* container = nullptr;
    engine::Text* count = nullptr;
    engine::Node* heart1 = nullptr;
    engine::Node* heart2 = nullptr;
    engine::Node* focus = nullptr;
};

void WireRemovalTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    auto& task = *panel.AddComponent<WireRemovalTask>();
    // The qualifier is needed because this class has a nested Parts of its own that hides the base
    // class's.
    GameTask::Parts frame = BuildFrame(panel, {820, 660});
    engine::Node& body = *frame.m_Popup.Get();
    kit::Label(body, "Title", "Clear the wires, top first", {0, 290}, kit::kBodySize);
    Parts parts;
    parts.count = &kit::Label(body, "Count", "0/7", {0, 240}, kit::kBodySize);
    parts.heart1 = &MakeHeart(body, "Heart1", {-340, 240});
    parts.heart2 = &MakeHeart(body, "Heart2", {-284, 240});

    // The area carries the scale, so everything inside it is placed in unscaled pile units. The
    // wires get a container of their own and the ring is its sibling: any other child in the
    // container would be taken for a wire, and the ring, added later, is drawn over the pile.
    engine::Node& area = kit::Box(body, "PileArea", {0, -40}, {1000, 700});
    area.SetLocalScale({kPileScale, kPileScale, 1});
    parts.container = &kit::Box(area, "Wires", {0, 0}, {1000, 700});
    engine::Node& focus = kit::Box(area, "Focus", {0, 0}, {kWireSize.x + 24, kWireSize.y + 24});
    auto& ring = kit::Backdrop(focus, {1, 1, 1, 0.3f});
    ring.sprite = "rounded";
    // The ring lies over the focused wire, so it must let presses through.
    ring.raycastTarget = false;
    parts.focus = &focus;
    AddFocusControls(body, task);

    panel.AddComponent<engine::Animator>()->SetController(PanelAnimations());
    task.SetParts(frame);
    task.Bind(parts);
    panel.SetActive(false);
}

void WireRemovalTask::Bind(const Parts& parts) {
    m_WireContainer = engine::Ref<engine::Node>(parts.container);
    m_CountLabel = engine::Ref<engine::Text>(parts.count);
    m_Heart1 = engine::Ref<engine::Node>(parts.heart1);
    m_Heart2 = engine::Ref<engine::Node>(parts.heart2);
    _focusRing = engine::Ref<engine::Node>(parts.focus);
}

void WireRemovalTask::Reset() {
    Restart();
}

void WireRemovalTask::Restart() {
    _restart = {};
    // Both hearts come back together with the two lives they stand for.
    for (engine::Node* heart : {m_Heart1.Get(), m_Heart2.Get()}) {
        if (heart)
            heart->SetActive(true);
    }
    _wireCount = 0;
    _lifeCount = MaxLives;
    // Wires returns a separate list, so marking wires as removed inside the loop does not disturb
    // it. The old wires are still fading when the new ones are added, but they come earlier in the
    // container and so lie underneath.
    for (engine::Node* wire : Wires())
        RemoveWire(*wire);
    ShowCount();
    AddWires();
    // The old index meant a wire of the previous pile, so focus returns to the top.
    _focus = -1;
}

// Lays the wires as a random walk from the centre, each placed relative to the one before. The
// order of the random draws matters: with a fixed seed, changing it gives a different pile.
void WireRemovalTask::AddWires() {
    std::uniform_int_distribution<int> side(0, 1);
    // The integer ranges include both ends, so the exclusive limits are lowered by one: x steps
    // run from 40 to 79 and y steps from 60 to 99.
    std::uniform_int_distribution<int> stepX(kMinStepX, kMaxStepX - 1);
    std::uniform_int_distribution<int> stepY(kMinStepY, kMaxStepY - 1);
    std::uniform_real_distribution<float> turn(kMinTilt, kMaxTilt);
    Vec2 at{};
    float tilt = 0;
    for (int d = 0; d < MaxWires; ++d) {
        engine::Node* wire = AddWire();
        if (!wire)
            return;
        const float s1 = side(_random) == 0 ? -1.0f : 1.0f;
        const float s2 = side(_random) == 0 ? -1.0f : 1.0f;
        // Clamping keeps the walk inside the pile's area: from x = 60 a step of +70 would give 130
        // and is held at 100.
        at.x = std::clamp(at.x + s1 * static_cast<float>(stepX(_random)), -kMaxX, kMaxX);
        at.y = std::clamp(at.y + s2 * static_cast<float>(stepY(_random)), -kMaxY, kMaxY);
        wire->SetAnchoredPosition(at);
        // The sign flips each time, so neighbouring wires cross: the first tilt is negative, as 0
        // counts as positive, and the angles may run -8, 12, -6.
        tilt = -(tilt < 0 ? -1.0f : 1.0f) * turn(_random);
        wire->SetLocalRotation({0, 0, tilt});
        // Seven wires take the colours 0, 1, 2, 3, 0, 1, 2, so no two neighbours in the pile
        // match.
        wire->GetComponent<engine::Image>()->color = _colors[static_cast<std::size_t>(d % 4)];
        wire->SetActive(true);
    }
}

// One wire (the template): a coloured cord between two grey plugs; a press
// on it picks it.
engine::Node* WireRemovalTask::AddWire() {
    engine::Node* container = m_WireContainer.Get();
    if (!container)
        return nullptr;
    engine::Node& wire = kit::Box(*container, "Wire", {0, 0}, kWireSize);
    kit::Backdrop(wire, _colors[0]).sprite = "rounded";
    for (const float x : {-1.0f, 1.0f}) {
        // The plugs sit at x = -260 and 260, so their outer edges meet the wire's ends at -280 and
        // 280.
        engine::Node& cap = kit::Box(wire, x < 0 ? "PlugLeft" : "PlugRight",
                                     {x * (kWireSize.x - kCapSize.x) / 2, 0}, kCapSize);
        auto& image = kit::Backdrop(cap, kCapColour);
        image.sprite = "rounded";
        image.raycastTarget = false;
    }
    engine::Node& shine = kit::Box(wire, "Shine", {0, 9}, {kWireSize.x - 110, 8});
    auto& image = kit::Backdrop(shine, {1, 1, 1, 0.3f});
    image.sprite = "rounded";
    image.raycastTarget = false;
    // The button holds Refs to both task and wire, so a press that arrives after either is gone
    // does nothing.
    kit::Bind(*wire.AddComponent<engine::Button>(),
              [live = engine::Ref<WireRemovalTask>(this), node = engine::Ref<engine::Node>(&wire)] {
                  WireRemovalTask* task = live.Get();
                  if (engine::Node* picked = node.Get(); task && picked)
                      task->OnWireClicked(*picked);
              });
    return &wire;
}

void WireRemovalTask::OnWireClicked(engine::Node& wire) {
    engine::Node* container = m_WireContainer.Get();
    // A wire that is already fading is ignored, so a double press neither counts it twice nor
    // costs a life.
    if (!container || wire.Parent() != container || Removing(wire))
        return;
    if (container->Child(container->ChildCount() - 1) != &wire) {
        Play(Clips::kWireWrong);
        LoseLife();
        return;
    }
    RemoveWire(wire);
    _wireCount += 1;
    ShowCount();
    Play(Clips::kWireCorrect);
    // The number of wires has changed, so a stored index could now mean another wire; -1 returns
    // the focus to the top.
    _focus = -1;
    if (_wireCount >= MaxWires) {
        _isComplete = true;
        OnTaskCompleted();
    }
}

void WireRemovalTask::RemoveWire(engine::Node& wire) {
    if (Removing(wire))
        return;
    // Entries whose nodes have been destroyed are dropped here, which keeps the list from growing
    // over repeated restarts.
    std::erase_if(_removing, [](const engine::Ref<engine::Node>& r) { return !r.Get(); });
    _removing.emplace_back(&wire);
    engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
    FadeAll(tweens, wire);
    // This tween changes nothing and serves as a timer as long as the fades. One timer for the
    // whole wire means it is destroyed once, however many images it has.
    tweens
        .Float(
            0, 1, kFadeSeconds, [](float) {}, &wire)
        .OnComplete([node = engine::Ref<engine::Node>(&wire)] {
            if (engine::Node* gone = node.Get())
                gone->Destroy();
        });
}

bool WireRemovalTask::Removing(const engine::Node& wire) const {
    return std::any_of(_removing.begin(), _removing.end(),
                       [&wire](const engine::Ref<engine::Node>& r) { return r.Get() == &wire; });
}

// The first loss (2 to 1) hides one heart, the second (1 to 0) hides the other and schedules the
// restart. Wrong picks after that still play the animation but take no life and schedule no second
// restart.
void WireRemovalTask::LoseLife() {
    if (_lifeCount > 0) {
        _lifeCount -= 1;
        if (_lifeCount == 1) {
            if (engine::Node* heart = m_Heart1.Get())
                heart->SetActive(false);
        } else if (_lifeCount == 0) {
            if (engine::Node* heart = m_Heart2.Get())
                heart->SetActive(false);
            // The handle is kept so that Stop can cancel a restart that is still pending.
            _restart = Invoke(kRestartSeconds, [this] { Restart(); });
        }
    }
    if (auto* animator = GetNode().GetComponent<engine::Animator>())
        animator->Play("WrongWire");
}

std::vector<engine::Node*> WireRemovalTask::Wires() const {
    std::vector<engine::Node*> wires;
    if (engine::Node* container = m_WireContainer.Get()) {
        for (std::size_t i = 0; i < container->ChildCount(); ++i) {
            engine::Node* wire = container->Child(i);
            if (!wire->IsDestroying() && !Removing(*wire))
                wires.push_back(wire);
        }
    }
    return wires;
}

engine::Node* WireRemovalTask::Focused() const {
    const std::vector<engine::Node*> wires = Wires();
    if (wires.empty())
        return nullptr;
    const int last = static_cast<int>(wires.size()) - 1;
    // A stored index may be higher than the pile now is, so it is limited to the top wire.
    return wires[static_cast<std::size_t>(_focus < 0 ? last : std::min(_focus, last))];
}

void WireRemovalTask::MoveFocus(int dx, int dy) {
    const int count = static_cast<int>(Wires().size());
    if (count == 0)
        return;
    const int at = _focus < 0 ? count - 1 : std::min(_focus, count - 1);
    // Right adds and up (negative dy) adds too. With seven wires and the focus on top, dy = 1 goes
    // from 6 to 5; dx = 1 then goes back to 6.
    const int next = std::clamp(at + dx - dy, 0, count - 1);
    // The top is stored as -1 and not as its index, so the focus stays on top when the number of
    // wires changes.
    _focus = next == count - 1 ? -1 : next;
}

void WireRemovalTask::PressFocused() {
    if (engine::Node* wire = Focused())
        OnWireClicked(*wire);
}

// Without this a restart scheduled by the last lost life could still deal a new pile after the
// task has stopped.
void WireRemovalTask::Stop() {
    CancelInvoke(_restart);
    _restart = {};
}

void WireRemovalTask::ShowCount() {
    if (engine::Text* label = m_CountLabel.Get())
        label->text = std::to_string(_wireCount) + "/" + std::to_string(MaxWires);
}

void WireRemovalTask::Play(std::string_view clip) const {
    if (auto* sounds = audio::SoundManager::i())
        sounds->PlayEffect(clip, false, kVolume);
}

// The wrong pick shakes the pile and reddens the count while "WrongWire"
// plays; the focus follows its wire.
void WireRemovalTask::Update() {
    // This runs first because it moves the container, and the ring below is placed from the
    // container's position in the same frame.
    ShowWrongWire();
    engine::Node* focus = _focusRing.Get();
    if (!focus)
        return;
    engine::Node* wire = Focused();
    focus->SetActive(wire != nullptr);
    if (!wire)
        return;
    // Wire positions are relative to the container, while the ring is the container's sibling, so
    // the shake offset is added to keep the ring on its wire.
    const Vec2 shift = m_WireContainer ? m_WireContainer->Rect().anchoredPosition : Vec2{};
    focus->SetAnchoredPosition(wire->Rect().anchoredPosition + shift);
    focus->SetLocalRotation(wire->LocalRotation());
}

void WireRemovalTask::ShowWrongWire() {
    auto* animator = GetNode().GetComponent<engine::Animator>();
    engine::Node* container = m_WireContainer.Get();
    if (!animator || !container)
        return;
    const engine::AnimatorStateInfo state = animator->CurrentState();
    // In any other state t is 1, which makes the offset zero and restores the normal text colour,
    // so no separate clean-up is needed.
    const float t = state.name == "WrongWire" ? std::clamp(state.normalizedTime, 0.0f, 1.0f) : 1;
    // The sine makes three full swings while (1 - t) lets them die away: at t = 1/12 the sine is 1
    // and the offset is 16 * 11/12, about 14.7 units.
    const float wave = std::sin(t * 6 * 3.14159265f);
    container->SetAnchoredPosition({kShake * (1 - t) * wave, 0});
    if (engine::Text* label = m_CountLabel.Get())
        label->color = t < 1 ? kWrongColour : kit::kTextColour;
}

}  // namespace vexor::tasks

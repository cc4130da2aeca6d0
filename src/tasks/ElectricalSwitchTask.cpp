/*
 * Builds and runs a breaker board under a lid: the player opens the lid, turns every switch on,
 * and the task is reported after two delays. `BuildPanel` makes the nodes and passes them to
 * `Bind`; `Switch` and `Segment` then give the other methods access by number. Each toggle change
 * leads to `OnSwitchToggled`, which recounts the board and starts the fill once it is full. The
 * delayed steps keep their handles in `_pending`, which lets `Stop` cancel them before `Reset`
 * sets up a new game. `Update` draws levers, lamps, focus and the folding lid from the current
 * state.
 */
#include "tasks/ElectricalSwitchTask.h"

#include <algorithm>
#include <string>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/UiKit.h"
#include "tasks/FocusControls.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;
using Clips = audio::SoundClips;

constexpr Color kBoardColour{0.07f, 0.08f, 0.16f, 1};
constexpr Color kSlotColour{0.16f, 0.18f, 0.3f, 1};
constexpr Color kLeverColour{0.85f, 0.87f, 0.92f, 1};
constexpr Color kOnColour{0.3f, 0.85f, 0.4f, 1};
constexpr Color kOffColour{0.45f, 0.16f, 0.18f, 1};
constexpr Color kLidColour{0.36f, 0.4f, 0.52f, 1};
constexpr Color kStripeColour{0.99f, 0.73f, 0, 1};
constexpr Color kTrackColour{0.05f, 0.06f, 0.12f, 1};
constexpr Vec2 kBoardSize{680, 340};
constexpr Vec2 kSlotSize{56, 150};
constexpr float kSwitchSpacing = 74;
constexpr float kBoardX = 170;  // each half's centre from the middle
constexpr float kSegmentSpacing = 62;
// The lever moves this far either side of the slot's centre. Half its height is 30, so it reaches
// 68 and stays inside the slot, which ends at 75.
constexpr float kLeverTravel = 38;
constexpr float kLidFold = 0.92f;  // how much of the lid folds away while it opens

// "LidOpen" lasts kLidSeconds, the same delay after which `OnOpenClick` hides the lid, so the fold
// and the hiding end together. `Update` looks for the state by this name.
engine::AnimatorController LidAnimations() {
    engine::AnimatorController controller;
    controller.defaultState = "Closed";
    controller.states = {{"Closed", 1, true, 1, {}},
                         {"LidOpen", ElectricalSwitchTask::kLidSeconds, false, 1, {}}};
    return controller;
}

// One half of the board: four switches in a row. Each switch is a toggle
// with no area of its own (so no check box is drawn): its slot takes the
// presses, its lever and lamp show the state.
engine::Node& MakeSwitches(engine::Node& board, std::string name, float x,
                           ElectricalSwitchTask& task) {
    engine::Node& half = kit::Box(board, std::move(name), {x, 0}, {kSwitchSpacing * 4, 300});
    for (int i = 0; i < ElectricalSwitchTask::kPerSide; ++i) {
        // Centres four switches on the half: -111, -37, 37 and 111.
        const float at = kSwitchSpacing * (static_cast<float>(i) - 1.5f);
        engine::Node& toggle = kit::Box(half, "Switch" + std::to_string(i), {at, 0}, {0, 0});
        // The new value is ignored because the handler counts all switches afresh. The checked
        // `Ref` keeps a toggle from calling a task that is gone.
        kit::Bind(*toggle.AddComponent<engine::Toggle>(),
                  [live = engine::Ref<ElectricalSwitchTask>(&task)](bool) {
                      if (auto* t = live.Get())
                          t->OnSwitchToggled();
                  });
        kit::Backdrop(kit::Box(toggle, "Slot", {0, 0}, kSlotSize), kSlotColour).sprite = "rounded";
        engine::Node& lever = kit::Box(toggle, "Lever", {0, -kLeverTravel}, {44, 60});
        auto& knob = kit::Backdrop(lever, kLeverColour);
        // Only the slot stays a raycast target; a lever or lamp that took the pointer would cover
        // part of it.
        knob.sprite = "rounded";
        knob.raycastTarget = false;
        engine::Node& lamp = kit::Box(toggle, "Lamp", {0, 100}, {22, 22});
        auto& light = kit::Backdrop(lamp, kOffColour);
        light.sprite = "circle";
        light.raycastTarget = false;
    }
    return half;
}

// The lid over the board: a metal plate with hazard stripes and the button
// that opens it.
engine::Node& MakeLid(engine::Node& board, ElectricalSwitchTask& task, engine::Button*& open) {
    // Larger than the board by 10 on each side, so no edge of the board shows while the lid is
    // closed.
    engine::Node& lid = kit::Box(board, "Lid", {0, 0}, kBoardSize + Vec2{20, 20});
    kit::Backdrop(lid, kLidColour).sprite = std::string(ElectricalSwitchTask::m_LidFullyClosed);
    for (int i = 0; i < 5; ++i) {
        engine::Node& stripe = kit::Box(lid, "Stripe" + std::to_string(i),
                                        {-240 + 120 * static_cast<float>(i), 130}, {26, 90});
        stripe.SetLocalRotation({0, 0, -35});
        kit::Backdrop(stripe, kStripeColour).raycastTarget = false;
    }
    engine::Button& button = kit::MakeButton(
        lid, "OpenLid", "OPEN", {0, -40}, kit::Handler(task, &ElectricalSwitchTask::OnOpenClick));
    open = &button;
    lid.AddComponent<engine::Animator>()->SetController(LidAnimations());
    return lid;
}

}  // namespace

// Carries the nodes from `BuildPanel` to `Bind` as plain pointers that own nothing; `Bind` turns
// them into `Ref`s for keeping. Inside this class the name hides `GameTask::Parts`, which
// therefore has to be written out in full.
struct ElectricalSwitchTask::Parts {
    engine::Node* left = nullptr;
    engine::Node* right = nullptr;
    engine::Node* lid = nullptr;
    engine::Button* open = nullptr;
    engine::Node* bar = nullptr;
    engine::Node* filled = nullptr;
    engine::Node* text = nullptr;
    engine::Node* symbol = nullptr;
    engine::Node* focus = nullptr;
};

void ElectricalSwitchTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    // Added before the board, because the switches and the lid button are bound to this component
    // as they are made.
    auto& task = *panel.AddComponent<ElectricalSwitchTask>();
    GameTask::Parts frame = BuildFrame(panel, {760, 660});
    engine::Node& body = *frame.m_Popup.Get();
    kit::Label(body, "Title", "Reset the breakers", {0, 290}, kit::kBodySize);
    Parts parts;

    // The head: the instruction, or the symbol and the segment bar.
    engine::Node& head = kit::Box(body, "Head", {0, 215}, {620, 70});
    parts.text = &kit::Label(head, "Instruction", "Open the lid", {0, 0}, kit::kBodySize).GetNode();
    engine::Node& symbol = kit::Box(head, "Symbol", {-290, 0}, {44, 44});
    kit::Backdrop(symbol, kStripeColour).sprite = "circle";
    engine::Node& bolt = kit::Box(symbol, "Bolt", {0, 0}, {10, 30});
    bolt.SetLocalRotation({0, 0, -25});
    kit::Backdrop(bolt, kit::kPanelColour).raycastTarget = false;
    parts.symbol = &symbol;
    engine::Node& bar = kit::Box(head, "Bar", {30, 0}, {kSegmentSpacing * 8 + 12, 50});
    kit::Backdrop(bar, kTrackColour).sprite = "rounded";
    for (int i = 0; i < kSwitches; ++i) {
        // Centres eight segments on the bar, from -217 to 217. Each is 54 wide, which leaves a gap
        // of 8. `Segment` goes by child index, so the bar may hold nothing else.
        const Vec2 at{kSegmentSpacing * (static_cast<float>(i) - 3.5f), 0};
        kit::Backdrop(kit::Box(bar, "Segment" + std::to_string(i), at, {kSegmentSpacing - 8, 36}),
                      kOnColour)
            .sprite = "rounded";
    }
    parts.bar = &bar;
    // Has the same place and size as the bar, so once shown it covers the separate segments with
    // one solid strip.
    engine::Node& filled = kit::Box(head, "BarFilled", {30, 0}, {kSegmentSpacing * 8 + 12, 50});
    kit::Backdrop(filled, kOnColour).sprite = "rounded";
    kit::Label(filled, "Label", "POWER ON", {0, 0}, kit::kBodySize, kit::kInkColour);
    parts.filled = &filled;

    engine::Node& board = kit::Box(body, "Board", {0, -60}, kBoardSize);
    kit::Backdrop(board, kBoardColour).sprite = "rounded";
    parts.left = &MakeSwitches(board, "LeftSwitches", -kBoardX, task);
    parts.right = &MakeSwitches(board, "RightSwitches", kBoardX, task);
    // Made after the switches and before the lid, so that it draws over the slots and the closed
    // lid hides it.
    engine::Node& focus = kit::Box(board, "Focus", {0, 0}, kSlotSize + Vec2{24, 24});
    auto& ring = kit::Backdrop(focus, {1, 1, 1, 0.25f});
    ring.sprite = "rounded";
    ring.raycastTarget = false;
    parts.focus = &focus;
    parts.lid = &MakeLid(board, task, parts.open);
    AddFocusControls(body, task);

    task.SetParts(frame);
    task.Bind(parts);
    panel.SetActive(false);
}

// Relies on child i of each half being switch i, and on every child there carrying a `Toggle`;
// neither is checked.
void ElectricalSwitchTask::Bind(const Parts& parts) {
    m_LeftSwitchContainer = engine::Ref<engine::Node>(parts.left);
    m_RightSwitchContainer = engine::Ref<engine::Node>(parts.right);
    for (std::size_t i = 0; i < kPerSide; ++i) {
        m_LeftSwitches[i] =
            engine::Ref<engine::Toggle>(parts.left->Child(i)->GetComponent<engine::Toggle>());
        m_RightSwitches[i] =
            engine::Ref<engine::Toggle>(parts.right->Child(i)->GetComponent<engine::Toggle>());
    }
    m_Lid = engine::Ref<engine::Node>(parts.lid);
    m_OpenLidBtn = engine::Ref<engine::Button>(parts.open);
    m_HeadBar = engine::Ref<engine::Node>(parts.bar);
    m_BarFilled = engine::Ref<engine::Node>(parts.filled);
    m_HeadText = engine::Ref<engine::Node>(parts.text);
    m_HeadSymbol = engine::Ref<engine::Node>(parts.symbol);
    _focusRing = engine::Ref<engine::Node>(parts.focus);
}

// Numbers run through the left half and on into the right. With four per side, 2 is the third
// switch on the left and 5 is the second on the right. Numbers out of range give null.
engine::Toggle* ElectricalSwitchTask::Switch(int i) const {
    if (i < 0 || i >= kSwitches)
        return nullptr;
    const auto at = static_cast<std::size_t>(i % kPerSide);
    return (i < kPerSide ? m_LeftSwitches[at] : m_RightSwitches[at]).Get();
}

engine::Node* ElectricalSwitchTask::Segment(int i) const {
    engine::Node* bar = m_HeadBar.Get();
    return bar && i >= 0 && static_cast<std::size_t>(i) < bar->ChildCount()
               ? bar->Child(static_cast<std::size_t>(i))
               : nullptr;
}

void ElectricalSwitchTask::Reset() {
    // Pending calls go first; a fill or report left from the last game could otherwise arrive in
    // the new one.
    Stop();
    // With input off, the callbacks from turning the switches off return early. Otherwise each
    // could recount the board and play the switch sound.
    _isInput = false;
    for (int i = 0; i < kSwitches; ++i) {
        if (engine::Toggle* toggle = Switch(i))
            toggle->SetIsOn(false);
    }
    _isInput = true;
    // One call by hand, now that all switches are off, clears every segment. It also shows the
    // bar, so it has to come before the loop that hides the bar below.
    OnSwitchToggled();
    if (engine::Node* lid = m_Lid.Get()) {
        lid->SetActive(true);
        // `Update` leaves the lid folded and shifted after an opening, so scale and position are
        // put back here.
        lid->SetLocalScale({1, 1, 1});
        lid->SetAnchoredPosition({0, 0});
        lid->GetComponent<engine::Image>()->sprite = std::string(m_LidFullyClosed);
        lid->GetComponent<engine::Animator>()->Play("Closed");
    }
    if (engine::Button* open = m_OpenLidBtn.Get())
        open->interactable = true;
    for (engine::Node* node : {m_HeadBar.Get(), m_HeadSymbol.Get(), m_BarFilled.Get()}) {
        if (node)
            node->SetActive(false);
    }
    if (engine::Node* text = m_HeadText.Get())
        text->SetActive(true);
    _focus = 0;
    // Draws the switches at once, so that the panel does not show the last game's levers until the
    // next `Update`.
    ShowSwitches();
}

void ElectricalSwitchTask::OnOpenClick() {
    engine::Node* lid = m_Lid.Get();
    // Once is enough: the lid is already on its way.
    if (!lid || !lid->ActiveSelf() || _pending[0])
        return;
    lid->GetComponent<engine::Animator>()->Play("LidOpen", 0);
    Play(Clips::kPanelOpen);
    // The handle in slot 0 marks an opening under way and blocks a second click. The call empties
    // it when it runs, and from then on the hidden lid does the blocking.
    _pending[0] = Invoke(kLidSeconds, [this] {
        _pending[0] = {};
        if (engine::Node* text = m_HeadText.Get())
            text->SetActive(false);
        // The symbol takes the instruction's place only until the first switch is toggled; then
        // `OnSwitchToggled` replaces it with the bar.
        if (engine::Node* symbol = m_HeadSymbol.Get())
            symbol->SetActive(true);
        if (engine::Node* lid = m_Lid.Get())
            lid->SetActive(false);
    });
}

void ElectricalSwitchTask::OnSwitchToggled() {
    if (!_isInput)
        return;
    if (engine::Node* symbol = m_HeadSymbol.Get())
        symbol->SetActive(false);
    if (engine::Node* bar = m_HeadBar.Get())
        bar->SetActive(true);
    int on = 0;
    for (int i = 0; i < kSwitches; ++i) {
        const engine::Toggle* toggle = Switch(i);
        on += toggle && toggle->IsOn() ? 1 : 0;
    }
    for (int i = 0; i < kSwitches; ++i) {
        // The bar shows how many switches are on, not which: with 2, 5 and 7 on, segments 0, 1 and
        // 2 light up.
        if (engine::Node* segment = Segment(i))
            segment->SetActive(i < on);
    }
    Play(Clips::kSwitch);
    // The count runs once: a switch turned off meanwhile does not stop it,
    // and turned on again does not start it twice.
    if (on < kSwitches || _filling)
        return;
    // Stays set after the fill as well, until `Stop` clears it, so toggling a switch later cannot
    // start a second report.
    _filling = true;
    _pending[1] = Invoke(kFillSeconds, [this] {
        if (engine::Node* filled = m_BarFilled.Get())
            filled->SetActive(true);
        _isComplete = true;
        // The report has a slot of its own because it is started from inside the fill's call;
        // `Stop` can then cancel whichever of the two is waiting.
        _pending[2] = Invoke(kReportSeconds, [this] { OnTaskCompleted(); });
    });
}

void ElectricalSwitchTask::MoveFocus(int dx, int) {
    // The vertical step is ignored, as the board has one row. The focus passes from the left half
    // to the right without a break and stops at both ends.
    _focus = std::clamp(_focus + dx, 0, kSwitches - 1);
}

void ElectricalSwitchTask::PressFocused() {
    // While the lid is there, the press key works its button whatever the focus is on, so covered
    // switches cannot be flipped. A press during the fold also ends here and is ignored by
    // `OnOpenClick`.
    if (engine::Node* lid = m_Lid.Get(); lid && lid->ActiveSelf()) {
        if (engine::Button* open = m_OpenLidBtn.Get())
            open->Click();
        return;
    }
    if (engine::Toggle* toggle = Switch(_focus))
        toggle->Click();
}

// A hidden panel abandons the board: nothing pending reports later.
void ElectricalSwitchTask::Stop() {
    for (engine::CallHandle& call : _pending) {
        CancelInvoke(call);
        // Emptying the handle matters as much as cancelling: `OnOpenClick` takes a filled slot 0
        // for a lid already opening and would refuse to open it.
        call = {};
    }
    _filling = false;
}

void ElectricalSwitchTask::Play(std::string_view clip) const {
    // Without a sound manager the task simply plays silently.
    if (auto* sounds = audio::SoundManager::i())
        sounds->PlayEffect(clip, false, kVolume);
}

void ElectricalSwitchTask::Update() {
    ShowSwitches();
    engine::Node* lid = m_Lid.Get();
    if (!lid || !lid->ActiveSelf())
        return;
    // "LidOpen" folds the lid up toward its top edge.
    const engine::AnimatorStateInfo state = lid->GetComponent<engine::Animator>()->CurrentState();
    const float t = state.name == "LidOpen" ? std::clamp(state.normalizedTime, 0.0f, 1.0f) : 0;
    // Fast at first, then slowing: halfway, t = 0.5 gives 0.5 * 1.5 = 0.75, and times 0.92 a fold
    // of 0.69. At the end 0.08 of the height remains until the lid is hidden.
    const float fold = kLidFold * t * (2 - t);
    lid->SetLocalScale({1, 1 - fold, 1});
    // Scaling works about the centre, so the lid rises by half the height it loses, which holds
    // its top edge still. At a fold of 0.69 it moves up 124.2 and its half height is 55.8,
    // together the original 180.
    lid->SetAnchoredPosition({0, lid->Rect().sizeDelta.y / 2 * fold});
}

// Reads the toggles themselves instead of waiting for their callbacks, so changes made while input
// is off are drawn too.
void ElectricalSwitchTask::ShowSwitches() {
    for (int i = 0; i < kSwitches; ++i) {
        engine::Toggle* toggle = Switch(i);
        if (!toggle)
            continue;
        engine::Node& node = toggle->GetNode();
        const bool on = toggle->IsOn();
        if (engine::Node* lever = node.FindChild("Lever"))
            lever->SetAnchoredPosition({0, on ? kLeverTravel : -kLeverTravel});
        if (engine::Node* lamp = node.FindChild("Lamp"))
            lamp->GetComponent<engine::Image>()->color = on ? kOnColour : kOffColour;
    }
    engine::Toggle* focused = Switch(_focus);
    engine::Node* focus = _focusRing.Get();
    if (!focused || !focus)
        return;
    // The focus is a child of the board but a switch is a child of its half, so both offsets are
    // added: switch 5 stands at 170 - 37 = 133.
    const Vec2 half = focused->GetNode().Parent()->Rect().anchoredPosition;
    focus->SetAnchoredPosition(half + focused->GetNode().Rect().anchoredPosition);
}

}  // namespace vexor::tasks

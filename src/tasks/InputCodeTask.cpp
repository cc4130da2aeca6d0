/*
 * Shows a random code of three colours on a screen, one after another, then checks the player's
 * keypad presses against it. The pace comes from the panel's animator: a colour state ends in an
 * event that leads to the next colour or opens the input, and a result state ends in one that
 * reports the task or closes it. m_State and m_CurrentCol decide whether a key counts. ShowScreen
 * paints the screen from the animator's current state, so the other methods only start states and
 * do not switch the colours on themselves.
 */
#include "tasks/InputCodeTask.h"

#include <algorithm>
#include <string>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "hud/UiKit.h"
#include "tasks/FocusControls.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;
using Clips = audio::SoundClips;

// The value of a ButtonColor indexes this table, kScreenStates and kClips, and it is also the
// keypad row of that colour. The three tables must keep the same order.
constexpr std::array<Color, InputCodeTask::COUNT> kColours = {
    Color{0.9f, 0.22f, 0.24f, 1}, Color{0.22f, 0.45f, 0.95f, 1}, Color{0.2f, 0.78f, 0.35f, 1}};
constexpr std::array<std::string_view, InputCodeTask::COUNT> kScreenStates = {
    "ScreenRed", "ScreenBlue", "ScreenGreen"};
constexpr std::array<std::string_view, InputCodeTask::COUNT> kClips = {
    Clips::kCodeRed, Clips::kCodeBlue, Clips::kCodeGreen};
// The screen's children, one per state that shows something.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kScreenShows = {
    {{"ScreenRed", "Red"},
     {"ScreenBlue", "Blue"},
     {"ScreenGreen", "Green"},
     {"ScreenSuccess", "Success"},
     {"ScreenFail", "Fail"}}};
constexpr Color kScreenColour{0.05f, 0.06f, 0.1f, 1};
constexpr Color kSuccessColour{0.2f, 0.78f, 0.35f, 1};
constexpr Color kFailColour{0.9f, 0.22f, 0.24f, 1};
constexpr Color kTickOffColour{0.25f, 0.28f, 0.4f, 1};
constexpr float kKeySpacing = 120;

struct Tick {
    std::string_view sprite;
    Color colour;
};
constexpr Tick m_CorrectTick{"circle", kSuccessColour};
constexpr Tick m_WrongTick{"rounded", kFailColour};

// The colour and result states last 1 and raise their event at 1, their end; the two idle states
// loop and raise none. The event names must match the strings that the listener in BuildPanel
// compares.
engine::AnimatorController ScreenAnimations() {
    const engine::AnimationEvent shown{1, "OnAnimationFinished"};
    const engine::AnimationEvent result{1, "OnResultAnimationFinished"};
    engine::AnimatorController controller;
    controller.defaultState = "ScreenIdle";
    controller.states = {{"ScreenIdle", 1, true, 1, {}},
                         {"ScreenRed", 1, false, 1, {shown}},
                         {"ScreenBlue", 1, false, 1, {shown}},
                         {"ScreenGreen", 1, false, 1, {shown}},
                         {"Idle", 1, true, 1, {}},
                         {"ScreenSuccess", 1, false, 1, {result}},
                         {"ScreenFail", 1, false, 1, {result}}};
    return controller;
}

std::size_t Index(int i) {
    return static_cast<std::size_t>(i);
}

void PlayClip(InputCodeTask::ButtonColor colour, float volume) {
    if (auto* sounds = audio::SoundManager::i())
        sounds->PlayEffect(kClips[Index(static_cast<int>(colour))], false, volume);
}

}  // namespace

struct InputCodeTask::Parts {
    engine::Node* container = nullptr;
    engine::Node* highlighter = nullptr;
    engine::Node* screen = nullptr;
    engine::Node* combination = nullptr;
    engine::Node* focus = nullptr;
};

void InputCodeTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    auto& task = *panel.AddComponent<InputCodeTask>();
    GameTask::Parts frame = BuildFrame(panel, {560, 660});
    engine::Node& body = *frame.m_Popup.Get();
    kit::Label(body, "Title", "Repeat the code", {0, 290}, kit::kBodySize);
    Parts parts;

    engine::Node& screen = kit::Box(body, "Screen", {0, 170}, {420, 120});
    kit::Backdrop(screen, kScreenColour).sprite = "rounded";
    // Runs in the order of kScreenShows, since one index picks both the child and its colour.
    const std::array<Color, kScreenShows.size()> shows = {kColours[0], kColours[1], kColours[2],
                                                          kSuccessColour, kFailColour};
    for (std::size_t i = 0; i < kScreenShows.size(); ++i) {
        engine::Node& show =
            kit::Box(screen, std::string(kScreenShows[i].second), {0, 0}, {396, 96});
        kit::Backdrop(show, shows[i]).raycastTarget = false;
    }
    parts.screen = &screen;
    engine::Node& combination = kit::Box(screen, "Combination", {0, 0}, {396, 96});
    // Reset takes ticks, columns and keys by child index, so each group has to be created in index
    // order.
    for (int i = 0; i < COUNT; ++i) {
        engine::Node& tick = kit::Box(combination, "Tick" + std::to_string(i),
                                      {kKeySpacing * static_cast<float>(i - 1), 0}, {60, 60});
        kit::Backdrop(tick, kTickOffColour).raycastTarget = false;
    }
    parts.combination = &combination;

    engine::Node& pad = kit::Box(body, "Keypad", {0, -110}, {400, 400});
    engine::Node& highlighter = kit::Box(pad, "ColumnHighlighter", {0, 0}, {400, 400});
    for (int col = 0; col < COUNT; ++col) {
        engine::Node& column = kit::Box(highlighter, "Column" + std::to_string(col),
                                        {kKeySpacing * static_cast<float>(col - 1), 0}, {112, 372});
        kit::Backdrop(column, {1, 1, 1, 0.18f}).sprite = "rounded";
    }
    parts.highlighter = &highlighter;
    engine::Node& container = kit::Box(pad, "Buttons", {0, 0}, {400, 400});
    // An id packs row and column: id 5 is column 5 % 3 = 2 and row 5 / 3 = 1, placed at (120, 0)
    // in the second colour. The middle key, id 4, is at the origin.
    for (int id = 0; id < COUNT * COUNT; ++id) {
        const Vec2 at{kKeySpacing * static_cast<float>(id % COUNT - 1),
                      kKeySpacing * static_cast<float>(1 - id / COUNT)};
        engine::Node& key = kit::Box(container, "Key" + std::to_string(id), at, {96, 96});
        kit::Backdrop(key, kColours[Index(id / COUNT)]).sprite = "rounded";
        kit::Bind(*key.AddComponent<engine::Button>(),
                  [live = engine::Ref<InputCodeTask>(&task), id] {
                      if (auto* t = live.Get())
                          t->OnButtonPressed(id);
                  });
    }
    parts.container = &container;
    engine::Node& focus = kit::Box(pad, "Focus", {0, 0}, {112, 112});
    kit::Backdrop(focus, {1, 1, 1, 0.9f}).sprite = "ring";
    focus.GetComponent<engine::Image>()->raycastTarget = false;  // clicks reach the piece below
    parts.focus = &focus;

    AddFocusControls(body, task);

    auto& animator = *panel.AddComponent<engine::Animator>();
    animator.SetController(ScreenAnimations());
    animator.onEvent.Add([live = engine::Ref<InputCodeTask>(&task)](std::string_view event) {
        InputCodeTask* t = live.Get();
        if (t && event == "OnAnimationFinished")
            t->OnAnimationFinished();
        else if (t && event == "OnResultAnimationFinished")
            t->OnResultAnimationFinished();
    });
    task.SetParts(frame);
    task.Bind(parts);
    panel.SetActive(false);
}

void InputCodeTask::Bind(const Parts& parts) {
    m_ButtonContainer = engine::Ref<engine::Node>(parts.container);
    m_ColumnHighlighter = engine::Ref<engine::Node>(parts.highlighter);
    m_Screen = engine::Ref<engine::Node>(parts.screen);
    m_CombinationScreen = engine::Ref<engine::Node>(parts.combination);
    _focusRing = engine::Ref<engine::Node>(parts.focus);
}

engine::Node* InputCodeTask::Key(int id) const {
    return id >= 0 && id < COUNT * COUNT ? m_Buttons[Index(id)].Get() : nullptr;
}

engine::Animator* InputCodeTask::ScreenAnimator() const {
    return GetNode().GetComponent<engine::Animator>();
}

// Starts a new round, or leaves the old state untouched when a node is absent or has too few
// children, since the loops below use child indices and refs without further tests.
void InputCodeTask::Reset() {
    engine::Node* container = m_ButtonContainer.Get();
    engine::Node* highlighter = m_ColumnHighlighter.Get();
    engine::Node* screen = m_Screen.Get();
    engine::Node* combination = m_CombinationScreen.Get();
    engine::Animator* animator = ScreenAnimator();
    if (!container || !highlighter || !screen || !combination || !animator ||
        container->ChildCount() < m_Buttons.size() || highlighter->ChildCount() < COUNT ||
        combination->ChildCount() < COUNT)
        return;
    for (std::size_t id = 0; id < m_Buttons.size(); ++id) {
        m_Buttons[id] = engine::Ref<engine::Node>(container->Child(id));
        m_Buttons[id]->GetComponent<engine::Button>()->interactable = true;
    }
    animator->Play("ScreenIdle");
    // This also hides Combination, which is not in kScreenShows and so is not handled by
    // ShowScreen; OnAnimationFinished brings it back for the input.
    for (std::size_t i = 0; i < screen->ChildCount(); ++i)
        screen->Child(i)->SetActive(false);
    // Each colour is drawn on its own, so repeats such as red, red, blue can come up.
    std::uniform_int_distribution<int> colour(0, COUNT - 1);
    for (ButtonColor& c : m_Seq)
        c = static_cast<ButtonColor>(colour(_random));
    m_InputSeq.fill(ButtonColor::Red);
    // ScreenPlay and column -1 both refuse keys until the last colour has been shown.
    m_State = State::ScreenPlay;
    screen_count = 0;
    m_CurrentCol = -1;
    _isComplete = false;
    for (std::size_t i = 0; i < COUNT; ++i) {
        m_ColumnHighlights[i] = engine::Ref<engine::Node>(highlighter->Child(i));
        m_CombinationTicks[i] =
            engine::Ref<engine::Image>(combination->Child(i)->GetComponent<engine::Image>());
        m_CombinationTicks[i]->sprite = "rounded";
        m_CombinationTicks[i]->color = kTickOffColour;
    }
    Highlight(-1);
    _focus = 0;
    animator->speed = kScreenSpeed;
    _firstColourIn = kFirstColourDelay;
    ShowScreen();
}

void InputCodeTask::PlayColour() {
    const ButtonColor shown = m_Seq[Index(std::clamp(screen_count, 0, COUNT - 1))];
    const auto index = static_cast<int>(shown);
    if (engine::Animator* animator = ScreenAnimator())
        animator->Play(index >= 0 && index < COUNT ? kScreenStates[Index(index)] : "Idle");
    PlayClip(shown, kShownVolume);
}

// screen_count goes 1, 2, 3: after the first two ends the next colour starts, after the third the
// ticks show and column 0 opens. The state test ignores events that arrive outside the showing
// phase.
void InputCodeTask::OnAnimationFinished() {
    if (m_State != State::ScreenPlay)
        return;
    screen_count += 1;
    if (screen_count < COUNT) {
        PlayColour();
        return;
    }
    if (engine::Node* combination = m_CombinationScreen.Get())
        combination->SetActive(true);
    if (engine::Animator* animator = ScreenAnimator())
        animator->Play("Idle");
    m_CurrentCol = 0;
    Highlight(0);
    m_State = State::Input;
}

// Accepts only a key in the current column, and one press settles that column. For the code blue,
// red, green the right ids are 3, 1 and 8: columns 0, 1, 2 and rows 1, 0, 2.
void InputCodeTask::OnButtonPressed(int id) {
    if (id < 0 || id >= COUNT * COUNT)
        return;
    const int column = id % COUNT;
    if (column != m_CurrentCol || m_State != State::Input)
        return;
    const auto pressed = static_cast<ButtonColor>(id / COUNT);
    m_InputSeq[Index(column)] = pressed;
    PlayClip(pressed, kPressedVolume);
    if (engine::Node* key = Key(id))
        key->GetComponent<engine::Button>()->interactable = false;
    engine::Image* tick = m_CombinationTicks[Index(column)].Get();
    const Tick& shows = pressed == m_Seq[Index(column)] ? m_CorrectTick : m_WrongTick;
    if (tick) {
        tick->sprite = std::string(shows.sprite);
        tick->color = shows.colour;
    }
    if (pressed != m_Seq[Index(column)]) {
        Invoke(kResultDelay, [this] { OnFail(); });
        // No key has column -1, so presses are refused during the wait before OnFail, while the
        // wrong tick stays in view.
        m_CurrentCol = -1;
        Highlight(-1);
        return;
    }
    // After the last column this becomes COUNT, which no key and no highlight matches, so input
    // ends by itself.
    m_CurrentCol += 1;
    Highlight(m_CurrentCol);
    if (m_CurrentCol < COUNT)
        return;
    // A wrong press returns earlier, so the sequences are equal here; the flag tells
    // OnResultAnimationFinished to report rather than close.
    _isComplete = m_InputSeq == m_Seq;
    if (_isComplete)
        Invoke(kResultDelay, [this] { OnSuccess(); });
}

// Lights one column and turns the others off; -1 or COUNT turns all of them off.
void InputCodeTask::Highlight(int column) {
    for (std::size_t i = 0; i < COUNT; ++i) {
        if (engine::Node* highlight = m_ColumnHighlights[i].Get())
            highlight->SetActive(static_cast<int>(i) == column);
    }
}

void InputCodeTask::OnSuccess() {
    if (engine::Node* combination = m_CombinationScreen.Get())
        combination->SetActive(false);
    if (engine::Animator* animator = ScreenAnimator())
        animator->Play("ScreenSuccess");
}

void InputCodeTask::OnFail() {
    if (engine::Node* combination = m_CombinationScreen.Get())
        combination->SetActive(false);
    if (engine::Animator* animator = ScreenAnimator())
        animator->Play("ScreenFail");
}

void InputCodeTask::OnResultAnimationFinished() {
    // Through the manager, as the close control does, so it knows the task
    // is no longer open.
    if (_isComplete)
        OnTaskCompleted();
    else
        OnCloseClicked();
}

// Stops at the edges instead of wrapping: from id 2, the top right key, a step right stays at 2
// and a step down gives 5.
void InputCodeTask::MoveFocus(int dx, int dy) {
    const int col = std::clamp(_focus % COUNT + dx, 0, COUNT - 1);
    const int row = std::clamp(_focus / COUNT + dy, 0, COUNT - 1);
    _focus = row * COUNT + col;
}

void InputCodeTask::PressFocused() {
    OnButtonPressed(_focus);
}

void InputCodeTask::Update() {
    // Reset runs before the panel is active, so the wait runs here.
    if (_firstColourIn >= 0) {
        // The countdown passes below zero once, which starts the first colour and closes this
        // branch until the next Reset. The later colours follow from animation events.
        _firstColourIn -= GetEngine().DeltaTime();
        if (_firstColourIn < 0)
            PlayColour();
    }
    ShowScreen();
}

// A negative value is the disarmed state, so a panel hidden before the first colour does not start
// it while sliding out.
void InputCodeTask::Stop() {
    _firstColourIn = -1;
}

void InputCodeTask::ShowScreen() {
    engine::Node* screen = m_Screen.Get();
    engine::Animator* animator = ScreenAnimator();
    if (!screen || !animator)
        return;
    // ScreenIdle and Idle are not in kScreenShows, so in those states all five colour and result
    // boxes are off.
    const std::string state = animator->CurrentState().name;
    for (const auto& [name, child] : kScreenShows) {
        if (engine::Node* show = screen->FindChild(child))
            show->SetActive(state == name);
    }
    if (engine::Node* focus = _focusRing.Get()) {
        // The same formula as the keys' positions in BuildPanel; the ring and the keys' container
        // are both centred on the keypad, so the ring lies over key _focus.
        focus->SetAnchoredPosition({kKeySpacing * static_cast<float>(_focus % COUNT - 1),
                                    kKeySpacing * static_cast<float>(1 - _focus / COUNT)});
    }
}

}  // namespace vexor::tasks

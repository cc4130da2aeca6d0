#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "engine/scene/Ref.h"
#include "tasks/GameTask.h"

namespace vexor::engine {
class Animator;
class Image;
class Node;
}  // namespace vexor::engine

namespace vexor::tasks {

// The colour-code memory game: the screen flashes three colours, then the
// player repeats them on a 3 x 3 keypad, one column per position, left to
// right. A wrong colour fails at once and the panel closes (the next use
// brings a new code); three right ones report the task. Keys and a gamepad
// move a focus over the keypad and press the focused key.
class InputCodeTask final : public GameTask {
  public:
    static constexpr int COUNT = 3;
    static constexpr std::string_view kPanelFile = "Tasks/InputCodeTask";
    // Each colour plays for 0.65 of its animation's nominal second.
    static constexpr float kScreenSpeed = 1.5384616f;
    static constexpr float kFirstColourDelay = 0.5f;
    static constexpr float kResultDelay = 0.5f;
    static constexpr float kShownVolume = 0.25f;
    static constexpr float kPressedVolume = 0.5f;

    enum class ButtonColor : int { Red = 0, Blue = 1, Green = 2 };
    enum class State : int { ScreenPlay = 0, Input = 1 };
    using Sequence = std::array<ButtonColor, COUNT>;

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);

    explicit InputCodeTask(std::uint32_t seed = std::random_device{}()) : _random(seed) {}

    // Keypad key `id`: column id mod 3, colour id div 3.
    void OnButtonPressed(int id);
    // Animation events: a colour has been shown; the result has been shown.
    void OnAnimationFinished();
    void OnResultAnimationFinished();
    // Focus: moves by (dx, dy) keys (dy down the screen), clamped to the pad.
    void MoveFocus(int dx, int dy);
    void PressFocused();

    // What a test or a screen reads.
    const Sequence& Code() const { return m_Seq; }
    const Sequence& Entered() const { return m_InputSeq; }
    State CurrentState() const { return m_State; }
    int CurrentColumn() const { return m_CurrentCol; }
    int Shown() const { return screen_count; }
    int Focused() const { return _focus; }
    engine::Node* Key(int id) const;

  protected:
    void Reset() override;
    void Stop() override;
    void Update() override;

  private:
    struct Parts;
    void Bind(const Parts& parts);
    void PlayColour();
    void Highlight(int column);
    void OnSuccess();
    void OnFail();
    void ShowScreen();
    engine::Animator* ScreenAnimator() const;

    std::mt19937 _random;
    Sequence m_Seq{};
    Sequence m_InputSeq{};
    std::array<engine::Ref<engine::Node>, COUNT * COUNT> m_Buttons;
    std::array<engine::Ref<engine::Node>, COUNT> m_ColumnHighlights;
    std::array<engine::Ref<engine::Image>, COUNT> m_CombinationTicks;
    engine::Ref<engine::Node> m_ButtonContainer;
    engine::Ref<engine::Node> m_ColumnHighlighter;
    engine::Ref<engine::Node> m_Screen;
    engine::Ref<engine::Node> m_CombinationScreen;
    engine::Ref<engine::Node> _focusRing;
    State m_State = State::ScreenPlay;
    int screen_count = 0;
    int m_CurrentCol = -1;
    int _focus = 0;
    float _firstColourIn = -1;  // seconds until the first colour; negative: none
};

}  // namespace vexor::tasks

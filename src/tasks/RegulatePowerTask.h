#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "engine/scene/Ref.h"
#include "tasks/GameTask.h"

namespace vexor::engine {
class Image;
class Node;
class Toggle;
}  // namespace vexor::engine

namespace vexor::tasks {

// The power dial: a target needle on one of eight marks (0 to 7) and a power
// needle driven by three on/off buttons worth 1, 2 and 4. Every flip locks
// the buttons while the needle swings; the power meeting the target reports
// the task. A game never starts solved. Keys and a gamepad move a focus
// along the buttons and flip the focused one.
class RegulatePowerTask final : public GameTask {
  public:
    static constexpr std::string_view kPanelFile = "Tasks/RegulatePowerTask";
    static constexpr int kButtons = 3;
    static constexpr int kMarks = 8;
    static constexpr float kNeedleSeconds = 0.5f;
    static constexpr float kLockSeconds = 0.5f;
    static constexpr float kReportDelay = 1;
    static constexpr float kFlipVolume = 0.25f;
    static constexpr float kMarkOutlineWidth = 0.3f;
    static constexpr Color kTargetColour{0.4f, 1, 0.51f, 1};

    // Needle angle (degrees about z) of a power value, clamped into 0..7.
    static float Angle(int value);

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);

    explicit RegulatePowerTask(std::uint32_t seed = std::random_device{}()) : _random(seed) {}

    void OnButtonToggled();
    // Focus: dx moves along the buttons; dy does nothing.
    void MoveFocus(int dx, int dy);
    void PressFocused();

    // What a test or a screen reads.
    int Answer() const { return m_Ans; }
    // The sum of the buttons that are on.
    int Power() const;
    engine::Toggle* ButtonAt(int i) const;
    engine::Node* Needle() const { return m_Needle.Get(); }
    engine::Node* TargetNeedle() const { return m_TargetNeedle.Get(); }
    // A dial mark's outline width, 0 when it has none.
    float MarkOutline(int value) const;
    int Focused() const { return _focus; }

  protected:
    void Reset() override;
    void Update() override;

  private:
    struct Parts;
    void Bind(const Parts& parts);
    void MoveNeedle(engine::Node& needle, int value);
    void SetPressable(bool pressable);
    void Finish();
    engine::Image* MarkOutlineImage(int value) const;

    std::mt19937 _random;
    std::array<engine::Ref<engine::Toggle>, kButtons> m_Buttons;
    engine::Ref<engine::Node> m_Needle;
    engine::Ref<engine::Node> m_TargetNeedle;
    engine::Ref<engine::Node> m_Digits;
    engine::Ref<engine::Node> _focusRing;
    int m_Ans = 0;
    bool m_IsInput = false;
    int _focus = 0;
};

}  // namespace vexor::tasks

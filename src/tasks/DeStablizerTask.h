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
class Slider;
}  // namespace vexor::engine

namespace vexor::tasks {

// Four tubes, at least one unstable, each with a slider the player pushes to
// its end to stabilise it; a stable tube locks. The lights turn green from
// 0.7 on; all four stable report the task and, a little later, play the
// finish. Keys and a gamepad move a focus across the tubes; up (or the press
// key) pushes the focused slider a quarter further, down pulls it back.
class DeStablizerTask final : public GameTask {
  public:
    static constexpr std::string_view kPanelFile = "Tasks/DeStablizerTask";
    static constexpr int kTubes = 4;
    static constexpr float kStableValue = 0.99f;
    static constexpr float kGreenValue = 0.7f;
    static constexpr float kKeyStep = 0.25f;
    static constexpr float kFinishDelay = 1.1f;
    static constexpr Color m_Green{0.34f, 1, 0.34f, 1};
    static constexpr Color m_Red{1, 0, 0, 1};

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);

    explicit DeStablizerTask(std::uint32_t seed = std::random_device{}()) : _random(seed) {}

    void OnSliderValueChanged(int tube);
    // Focus: dx moves across the tubes, dy pushes (up) or pulls (down).
    void MoveFocus(int dx, int dy);
    void PressFocused();

    // What a test or a screen reads.
    bool IsStable(int tube) const { return InRange(tube) && m_IsTubeStable[Index(tube)]; }
    engine::Slider* SliderAt(int tube) const {
        return InRange(tube) ? m_Slider[Index(tube)].Get() : nullptr;
    }
    engine::Image* UpperLight(int tube) const {
        return InRange(tube) ? m_RedLightUpper[Index(tube)].Get() : nullptr;
    }
    engine::Image* LowerLight(int tube) const {
        return InRange(tube) ? m_RedLightLower[Index(tube)].Get() : nullptr;
    }
    engine::Node* Mask(int tube) const {
        return InRange(tube) ? m_TubeMask[Index(tube)].Get() : nullptr;
    }
    engine::Node* Tube(int tube) const {
        return InRange(tube) ? m_Tubes[Index(tube)].Get() : nullptr;
    }
    // The finish animation runs.
    bool Finishing() const;
    int Focused() const { return _focus; }

  protected:
    void Reset() override;
    void Update() override;

  private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    static bool InRange(int tube) { return tube >= 0 && tube < kTubes; }
    void Bind(engine::Node& tubes);
    void SetTubeStable(int tube);
    void SetTubeUnstable(int tube);
    void ColourLights(int tube, float value);
    void Push(float step);
    void ShowTube(int tube, float time);
    engine::Animator* PanelAnimator() const;

    std::mt19937 _random;
    std::array<engine::Ref<engine::Node>, kTubes> m_Tubes;
    std::array<engine::Ref<engine::Slider>, kTubes> m_Slider;
    std::array<engine::Ref<engine::Animator>, kTubes> m_GreenOutLine;
    std::array<engine::Ref<engine::Node>, kTubes> m_TubeMask;
    std::array<engine::Ref<engine::Image>, kTubes> m_RedLightUpper;
    std::array<engine::Ref<engine::Image>, kTubes> m_RedLightLower;
    std::array<bool, kTubes> m_IsTubeStable{};
    engine::Ref<engine::Node> _focusRing;
    bool m_IsInput = false;
    int _focus = 0;
};

}  // namespace vexor::tasks

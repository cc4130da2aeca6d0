#pragma once

#include <string_view>

#include "engine/scene/Ref.h"
#include "tasks/GameTask.h"

namespace vexor::engine {
class Image;
class Node;
class Text;
class VirtualJoystick;
}  // namespace vexor::engine

namespace vexor::tasks {

// The temperature gauge: pressing and holding the control cools it; about
// 8.1 s of holding, over one press or several within a showing, brings it
// down to a third and reports the task. A loop plays while held and never
// outlives the hold or the panel. The pointer holds the control for as long
// as it presses it; a key or gamepad press starts a hold and the next one
// ends it.
class RegulateTemperatureTask final : public GameTask {
  public:
    static constexpr std::string_view kPanelFile = "Tasks/RegulateTemperatureTask";
    static constexpr float kMaxTime = 8;
    static constexpr float kDrop = 0.66f;  // of the gauge over kMaxTime
    static constexpr float kDoneFill = 0.33f;
    static constexpr float kProgressVolume = 0.5f;
    static constexpr float kEndOnReleaseVolume = 0.5f;

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);

    void OnPointerDown();
    void OnPointerUp();
    void MoveFocus(int, int) {}
    // A key or gamepad press: starts a hold, or ends the one it started.
    void PressFocused();

    // What a test or a screen reads.
    float Fill() const;
    float HeldSeconds() const { return m_CurrTime; }
    bool IsHolding() const { return isDragging; }
    // The looping sound's id: -1 before the first hold, 0 when none plays.
    int ProgressSound() const { return m_ProgressSound; }
    engine::Node* Control() const;

    float m_MaxTime = kMaxTime;

  protected:
    void Reset() override;
    void Stop() override;
    void Update() override;
    void OnDisable() override;

  private:
    struct Parts;
    void Bind(const Parts& parts);
    void SetFill(float fill);
    void Complete(float endVolume);
    void StopProgressSound();
    // The pointer's hold on the control, read from its stick every frame.
    void FollowPointer();

    engine::Ref<engine::Image> m_FillerImg;
    engine::Ref<engine::Text> m_TapHold;
    engine::Ref<engine::Image> m_GlowImg;
    engine::Ref<engine::VirtualJoystick> _hold;
    int m_ProgressSound = -1;
    bool isDragging = false;
    bool _pointerHeld = false;
    bool _keyHeld = false;
    float m_CurrTime = 0;
};

}  // namespace vexor::tasks

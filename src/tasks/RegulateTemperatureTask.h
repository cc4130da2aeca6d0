#pragma once

#include <string_view>

#include "engine/scene/Ref.h"
#include "tasks/GameTask.h"

namespace vexor::engine {
class Image;
class Node;
class Text;
}  // namespace vexor::engine

namespace vexor::tasks {

// The temperature gauge: pressing and holding the control cools it; about
// 8.1 s of holding, over one press or several within a showing, brings it
// down to a third and reports the task. A loop plays while held and never
// outlives the hold or the panel. The pointer, the press key or the
// gamepad's button holds the control for as long as it is held down.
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
    // The whole press adds nothing: holding the key is what cools.
    void PressFocused() {}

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

    engine::Ref<engine::Image> m_FillerImg;
    engine::Ref<engine::Text> m_TapHold;
    engine::Ref<engine::Image> m_GlowImg;
    engine::Ref<engine::Node> _control;
    int m_ProgressSound = -1;
    bool isDragging = false;
    float m_CurrTime = 0;
};

}  // namespace vexor::tasks

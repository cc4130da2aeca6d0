#pragma once

#include <array>
#include <string_view>

#include "engine/scene/Ref.h"
#include "engine/scene/Scheduler.h"
#include "tasks/GameTask.h"

namespace vexor::engine {
class Button;
class Image;
class Node;
class Toggle;
}  // namespace vexor::engine

namespace vexor::tasks {

// The switch board: a closed lid covers eight breaker switches; the player
// opens it and turns every switch on while an eight-segment bar counts
// them. A second after the eighth, the bar fills; a second later the task
// is reported. Keys and a gamepad press the lid's button, then move a focus
// along the row of switches (the left four, then the right four) and flip
// the focused one.
class ElectricalSwitchTask final : public GameTask {
  public:
    static constexpr int kSwitches = 8;
    static constexpr int kPerSide = 4;
    static constexpr std::string_view kPanelFile = "Tasks/ElectricalSwitchTask";
    static constexpr std::string_view m_LidFullyClosed = "rounded";
    static constexpr float kLidSeconds = 1;
    static constexpr float kFillSeconds = 1;
    static constexpr float kReportSeconds = 1;
    static constexpr float kVolume = 0.25f;

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);

    void OnOpenClick();
    void OnSwitchToggled();
    // Focus: left and right along the eight switches.
    void MoveFocus(int dx, int dy);
    void PressFocused();

    // What a test or a screen reads.
    engine::Toggle* Switch(int i) const;
    engine::Node* Lid() const { return m_Lid.Get(); }
    engine::Button* OpenButton() const { return m_OpenLidBtn.Get(); }
    engine::Node* Segment(int i) const;
    engine::Node* HeadBar() const { return m_HeadBar.Get(); }
    engine::Node* BarFilled() const { return m_BarFilled.Get(); }
    engine::Node* HeadText() const { return m_HeadText.Get(); }
    engine::Node* HeadSymbol() const { return m_HeadSymbol.Get(); }
    int Focused() const { return _focus; }

  protected:
    void Reset() override;
    void Stop() override;
    void Update() override;

  private:
    struct Parts;
    void Bind(const Parts& parts);
    void ShowSwitches();
    void Play(std::string_view clip) const;

    std::array<engine::Ref<engine::Toggle>, kPerSide> m_LeftSwitches;
    std::array<engine::Ref<engine::Toggle>, kPerSide> m_RightSwitches;
    engine::Ref<engine::Node> m_LeftSwitchContainer;
    engine::Ref<engine::Node> m_RightSwitchContainer;
    engine::Ref<engine::Node> m_Lid;
    engine::Ref<engine::Button> m_OpenLidBtn;
    engine::Ref<engine::Node> m_HeadBar;
    engine::Ref<engine::Node> m_BarFilled;
    engine::Ref<engine::Node> m_HeadText;
    engine::Ref<engine::Node> m_HeadSymbol;
    engine::Ref<engine::Node> _focusRing;
    std::array<engine::CallHandle, 3> _pending{};  // lid, fill, report
    bool _isInput = false;
    bool _filling = false;
    int _focus = 0;  // switch index: left board 0-3, right board 4-7
};

}  // namespace vexor::tasks

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Ref.h"
#include "hud/BasePopup.h"
#include "hud/PopupFrame.h"

namespace vexor::engine {
class InputField;
class Node;
class Text;
class Toggle;
}  // namespace vexor::engine

namespace vexor::hud {

// Sound and frame-rate switches, the privacy page, the controls page (the
// key and gamepad button of each HUD action, remapped by typing a key or
// stepping through the pad's buttons) and the quit (menu) or leave (match)
// confirmation.
class SettingsPopup final : public BasePopup {
  public:
    static constexpr std::string_view kFpsKey = "FPS";
    static constexpr int kDefaultFps = 30;
    static constexpr int kHighFps = 60;

    SettingsPopup() : BasePopup(PopupManager::Popup::Settings) {}

    static void BuildPrefab(engine::Node& root);

    // Reads the stored switches; `data` is not used.
    void Initialize(std::shared_ptr<PopupData> data) override;
    void Show() override;

    // Control handlers.
    void ToggleSound(bool on);
    void ToggleFps(bool on);
    void OnClickPrivacy();
    void OnClickBack();
    void OnClickQuit();
    void OnClickControls();
    void OnClickControlsBack();
    // A key typed into the field of `button`'s row: a bindable one is stored
    // and shown (on the row and the HUD's badges), anything else puts the
    // bound key back.
    void RemapKey(const std::string& button, const std::string& typed);
    void NextPadButton(const std::string& button);

    engine::Toggle* SoundToggle() const { return _soundToggle.Get(); }
    engine::Toggle* FpsToggle() const { return _fpsToggle.Get(); }
    engine::Text* PerformanceNotice() const { return _performanceNotice.Get(); }
    engine::Node* ControlsPage() const { return _controls.Get(); }

  private:
    struct ControlRow {
        std::string button;
        engine::Ref<engine::InputField> key;
        engine::Ref<engine::Text> pad;
    };

    void SetNoticeShown(bool shown);
    void BuildControls(engine::Node& body);
    // The rows and the HUD's badges from the stored bindings.
    void ShowBindings();

    engine::Ref<engine::Toggle> _soundToggle;
    engine::Ref<engine::Toggle> _fpsToggle;
    engine::Ref<engine::Text> _performanceNotice;
    engine::Ref<engine::Node> _controls;
    std::vector<ControlRow> _rows;
    PopupFrame _frame;
};

}  // namespace vexor::hud

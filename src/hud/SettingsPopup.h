#pragma once

#include <string_view>

#include "engine/scene/Ref.h"
#include "hud/BasePopup.h"
#include "hud/PopupFrame.h"

namespace vexor::engine {
class Node;
class Text;
class Toggle;
}  // namespace vexor::engine

namespace vexor::hud {

// Sound and frame-rate switches, the privacy page and the quit (menu) or
// leave (match) confirmation.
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

    engine::Toggle* SoundToggle() const { return _soundToggle.Get(); }
    engine::Toggle* FpsToggle() const { return _fpsToggle.Get(); }
    engine::Text* PerformanceNotice() const { return _performanceNotice.Get(); }

  private:
    void SetNoticeShown(bool shown);

    engine::Ref<engine::Toggle> _soundToggle;
    engine::Ref<engine::Toggle> _fpsToggle;
    engine::Ref<engine::Text> _performanceNotice;
    PopupFrame _frame;
};

}  // namespace vexor::hud

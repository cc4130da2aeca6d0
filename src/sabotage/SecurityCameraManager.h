#pragma once

#include <array>
#include <string>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "hud/PopupFrame.h"

namespace vexor::content {
struct StationMap;
}

namespace vexor::engine {
class Camera;
class Node;
}  // namespace vexor::engine

namespace vexor::hud {
class UI;
}

namespace vexor::sabotage {

// The security camera view over the HUD: the feeds of the station's four
// scene cameras, two to a page, and the arrows between the pages. Built
// hidden on a root of its own under `canvas`; the cameras stand at the
// station's camera spots on a world root of their own and are off while the
// view is hidden, as every live feed draws the world once more each frame.
// The HUD shows and hides the view on the server's camera answers; its
// close control (Escape) asks the server to release the cameras.
class SecurityCameraManager final : public engine::Behaviour {
  public:
    static constexpr std::size_t kCameras = 4;
    static constexpr Vec2 kBodySize{1000, 620};
    static constexpr Vec2 kFeedSize{448, 252};

    struct Parts {
        engine::Ref<engine::Node> Screen1;
        engine::Ref<engine::Node> Screen2;
        engine::Ref<engine::Node> LeftArrowActive;
        engine::Ref<engine::Node> LeftArrowInActive;
        engine::Ref<engine::Node> RightArrowActive;
        engine::Ref<engine::Node> RightArrowInActive;
        std::array<engine::Ref<engine::Camera>, kCameras> cameras;  // Camera1 .. Camera4
        hud::PopupFrame frame;
    };

    // The feed of camera `index` (0-based) is shown through this sprite id.
    static std::string FeedSprite(std::size_t index);

    static SecurityCameraManager& Build(engine::Node& canvas, const content::StationMap& map,
                                        hud::UI& ui);

    explicit SecurityCameraManager(hud::UI& ui);

    // The HUD's seam (ToggleSecurityCamera): shown from page 1, or hidden.
    void Toggle(bool show);
    void DisableCameras();
    // Page 1 when `left`, page 2 otherwise; the arrow towards the other page
    // is the enabled one.
    void OnNextScreen(bool left);
    void OnClosePopup();

    const Parts& GetParts() const { return _parts; }
    bool left = true;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void SetCamerasActive(bool active);

    Parts _parts;
    engine::Ref<hud::UI> _ui;
};

}  // namespace vexor::sabotage

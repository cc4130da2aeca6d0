#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/scene/Ref.h"
#include "frontend/SlidingPanel.h"

namespace vexor::engine {
class Node;
class Text;
class Toggle;
}  // namespace vexor::engine

namespace vexor::frontend {

// The create-a-private-room panel: the Vexor count the room is asked with
// (the player count it suits shown beside it) and a player speed that is
// shown only, never sent.
class RoomSettingsUI final : public SlidingPanel {
  public:
    enum class PlayerSpeed : std::int32_t { Slow = 0, Normal = 1, Fast = 2 };

    // The panel, hidden, under `parent`; its create button runs `onCreate`.
    static RoomSettingsUI& Build(engine::Node& parent, std::function<void()> onCreate);

    void OnVexorCountSelected(int count);
    void OnSpeedButtonClicked();

    static std::string_view PlayerCountText(int vexorCount);
    static std::string_view SpeedName(PlayerSpeed speed);

    std::int32_t VexorCount = 1;
    PlayerSpeed Speed() const { return _speed; }

  private:
    PlayerSpeed _speed = PlayerSpeed::Normal;
    engine::Ref<engine::Text> _totalPlayerLabel;
    engine::Ref<engine::Text> _playerSpeedLabel;
};

}  // namespace vexor::frontend

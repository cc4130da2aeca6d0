#pragma once

#include "engine/scene/Ref.h"
#include "frontend/SlidingPanel.h"

namespace vexor::engine {
class InputField;
class Node;
}  // namespace vexor::engine

namespace vexor::frontend {

// The join-a-private-room panel: an invite code typed or pasted, looked
// up by the matchmaker once it has a length a room code can have.
class PrivateRoomUI final : public SlidingPanel {
  public:
    static constexpr std::size_t kFieldLimit = 24;

    // The panel, hidden, under `parent`.
    static PrivateRoomUI& Build(engine::Node& parent);

    // The field's text becomes the clipboard's.
    void OnPastButtonClicked();
    // Looks the code up (wait popup open) or refuses it with a popup.
    void OnJoinButtonClicked();

    engine::InputField* Field() const { return _joinCodeInputField.Get(); }

  private:
    engine::Ref<engine::InputField> _joinCodeInputField;
};

}  // namespace vexor::frontend

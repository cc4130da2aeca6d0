#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Node;
}

namespace vexor::hud {

// The chat button: a plain button with a marker for unread lobby messages.
// The marker is its child "Notification".
class ChatActionButton final : public engine::Behaviour {
  public:
    void Show() { GetNode().SetActive(true); }
    void Hide() { GetNode().SetActive(false); }
    bool IsShown() const { return GetNode().ActiveInHierarchy(); }
    void SetNotification(bool notify);
    bool HasNotification() const;

  protected:
    void Awake() override;

  private:
    engine::Ref<engine::Node> _notification;
};

}  // namespace vexor::hud

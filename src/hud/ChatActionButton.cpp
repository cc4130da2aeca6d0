/*
 * Looks up the marker once on waking and hides it; the setter and getter then work through that
 * reference and tolerate its absence.
 */
#include "hud/ChatActionButton.h"

#include "engine/scene/Node.h"

namespace vexor::hud {

void ChatActionButton::Awake() {
    _notification = GetNode().FindChild("Notification");
    SetNotification(false);
}

void ChatActionButton::SetNotification(bool notify) {
    if (engine::Node* marker = _notification.Get())
        marker->SetActive(notify);
}

bool ChatActionButton::HasNotification() const {
    const engine::Node* marker = _notification.Get();
    return marker && marker->ActiveSelf();
}

}  // namespace vexor::hud

/*
 * Builds the common frame of a popup, an overlay and a body box, and slides the body in. Build
 * records the body's rest position, which SlideIn later uses as its target.
 */
#include "hud/PopupFrame.h"

#include "engine/anim/Tween.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "hud/UiKit.h"

namespace vexor::hud {

engine::Image& PopupFrame::BuildOverlay(engine::Node& root) {
    // Anchors at opposite corners with no size delta make the root match its parent's rectangle.
    root.Rect().anchorMin = {0, 0};
    root.Rect().anchorMax = {1, 1};
    root.Rect().sizeDelta = {0, 0};
    return kit::Backdrop(kit::Stretch(root, "Overlay"), {0, 0, 0, kit::kOverlayAlpha});
}

PopupFrame PopupFrame::Build(engine::Node& root, Vec2 bodySize, Panel panel) {
    PopupFrame frame;
    frame.overlay = &BuildOverlay(root);
    engine::Node& body = kit::Box(root, "Body", {0, 0}, bodySize);
    if (panel == Panel::OnBody)
        kit::Backdrop(body, kit::kPanelColour);
    frame.body = &body;
    frame.rest = body.AnchoredPosition();
    return frame;
}

// Does nothing without a live body. With a rest of {0, 0}, the body jumps to y 1000 and moves down
// to 0.
void PopupFrame::SlideIn() const {
    engine::Node* node = body.Get();
    if (!node)
        return;
    engine::Tweens& tweens = engine::Tweens::Of(node->GetEngine());
    // A slide still running (in or out) gives way, so its end cannot undo
    // this one.
    tweens.Kill(*node);
    node->SetAnchoredPosition({rest.x, rest.y + kSlideDistance});
    tweens.AnchorMove(*node, rest, kSlideSeconds).SetSnapping();
}

}  // namespace vexor::hud

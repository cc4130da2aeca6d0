#pragma once

#include "common/Math.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Image;
class Node;
}  // namespace vexor::engine

namespace vexor::hud {

// What every popup is drawn in, built on its prefab root: the root
// stretched over the popup layer, a full-screen "Overlay" dimming what lies
// behind, and a centred "Body" that holds the popup's own widgets.
struct PopupFrame {
    // The body starts kSlideDistance above its rest and slides back in
    // kSlideSeconds, on whole units.
    static constexpr float kSlideDistance = 1000;
    static constexpr float kSlideSeconds = 0.3f;

    // The body on the panel colour, or bare where its children carry the
    // panels.
    enum class Panel { OnBody, OnChildren };
    static PopupFrame Build(engine::Node& root, Vec2 bodySize, Panel panel = Panel::OnBody);
    // Only the stretched root and its overlay (a popup without a body).
    static engine::Image& BuildOverlay(engine::Node& root);

    // Shows the body sliding in from above (a slide still running gives way).
    void SlideIn() const;

    engine::Ref<engine::Image> overlay;
    engine::Ref<engine::Node> body;
    Vec2 rest;  // the body's rest position
};

}  // namespace vexor::hud

/*
 * Slides a panel between its hidden and shown positions with one tween at a time. _shown changes
 * at once, while the node stays active until the slide out ends.
 */
#include "frontend/SlidingPanel.h"

#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"

namespace vexor::frontend {

void SlidingPanel::Show() {
    engine::Node& node = GetNode();
    auto& tweens = engine::Tweens::Of(GetEngine());
    // Ends any slide still running, so two tweens never pull the node in opposite directions.
    tweens.Kill(node);
    _shown = true;
    node.SetActive(true);
    node.Rect().anchoredPosition = kHiddenAt;
    tweens.AnchorMove(node, {0, 0}, kSlideSeconds).SetEase(engine::EaseLinear);
}

void SlidingPanel::Hide() {
    if (!_shown)
        return;
    _shown = false;
    engine::Node& node = GetNode();
    auto& tweens = engine::Tweens::Of(GetEngine());
    tweens.Kill(node);
    tweens.AnchorMove(node, kHiddenAt, kSlideSeconds)
        .SetEase(engine::EaseLinear)
        .OnComplete([live = engine::Ref<SlidingPanel>(this)] {
            SlidingPanel* panel = live.Get();
            // Checks again at the end of the slide, so a panel shown in the meantime is not
            // switched off.
            if (panel && !panel->_shown)
                panel->GetNode().SetActive(false);
        });
}

}  // namespace vexor::frontend

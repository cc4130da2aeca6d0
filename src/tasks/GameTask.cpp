/*
 * Builds the frame shared by the task panels and moves it in and out. Show prepares the puzzle and
 * starts the tweens, and Hide sends the frame back and releases the puzzle. Both kill a running
 * tween on a part before starting a new one, so a quick reopening does not leave two tweens
 * pulling the same node. With a TaskManager present, closing and completion go through it by
 * _taskID.
 */
#include "tasks/GameTask.h"

#include "core/Ease.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/UI.h"
#include "hud/UiKit.h"
#include "tasks/TaskManager.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;

constexpr Color kBannerColour{0.2f, 0.7f, 0.35f, 1};

}  // namespace

GameTask::Parts GameTask::BuildFrame(engine::Node& panel, Vec2 bodySize) {
    Parts parts;
    engine::Node& backdrop = kit::Stretch(panel, "BG");
    engine::Image& dim = kit::Backdrop(backdrop, {0, 0, 0, 0});
    parts.m_BG = engine::Ref<engine::Image>(&dim);

    engine::Node& body = kit::Box(panel, "Popup", kHiddenBody, bodySize);
    kit::Backdrop(body, kit::kPanelColour).sprite = "rounded";
    parts.m_Popup = engine::Ref<engine::Node>(&body);
    // Puts the close box's centre 40 in from the top and right edges: a 760 x 660 body gives (340,
    // 290).
    const Vec2 corner{bodySize.x / 2 - 40, bodySize.y / 2 - 40};
    engine::Node& close = kit::Box(body, "Close", corner, {56, 56});
    kit::Backdrop(close, {0.85f, 0.2f, 0.22f, 1}).sprite = "rounded";
    kit::Label(close, "Label", "X", {0, 0}, kit::kButtonSize).GetNode().Rect().sizeDelta = {56, 56};
    auto* task = panel.GetComponent<GameTask>();
    kit::Bind(*close.AddComponent<engine::Button>(), [live = engine::Ref<GameTask>(task)] {
        if (GameTask* t = live.Get())
            t->OnCloseClicked();
    });

    engine::Node& banner = kit::Box(panel, "TaskComplete", kHiddenBanner, {620, 120});
    kit::Backdrop(banner, kBannerColour).sprite = "rounded";
    kit::Title(banner, "Label", "TASK COMPLETED!", {0, 0});
    parts.m_taskCompleteLabel = engine::Ref<engine::Node>(&banner);
    return parts;
}

// Reset runs before CancelInvokes and before _isComplete is cleared, so neither an Invoke nor a
// completed flag set in a subclass's Reset survives this call. CancelInvokes also drops the exit
// call that a recent Hide left waiting, which would otherwise switch the reopened panel off.
void GameTask::Show() {
    _shown = true;
    Reset();
    engine::Node& panel = GetNode();
    panel.SetActive(true);
    engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
    if (engine::Node* body = _parts.m_Popup.Get()) {
        tweens.Kill(*body);
        body->SetAnchoredPosition(kHiddenBody);
        tweens.AnchorMove(*body, {0, 0}, _easeDuration)
            .SetEase(&core::Utils::Ease::CubicOut)
            .OnComplete([live = engine::Ref<GameTask>(this)] {
                if (GameTask* t = live.Get())
                    t->OnEnterAnimationFinished();
            });
    }
    if (engine::Image* backdrop = _parts.m_BG.Get()) {
        tweens.Kill(*backdrop);
        tweens.Fade(*backdrop, kBackdropAlpha, _easeDuration)
            .SetEase(&core::Utils::Ease::QuintInOut);
    }
    if (engine::Node* banner = _parts.m_taskCompleteLabel.Get()) {
        tweens.Kill(*banner);
        banner->SetAnchoredPosition(kHiddenBanner);
    }
    CancelInvokes();
    _isComplete = false;
}

void GameTask::Hide() {
    _shown = false;
    engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
    if (engine::Node* body = _parts.m_Popup.Get()) {
        tweens.Kill(*body);
        tweens.AnchorMove(*body, kHiddenBody, _easeDuration).SetEase(&core::Utils::Ease::CubicOut);
    }
    if (engine::Image* backdrop = _parts.m_BG.Get()) {
        tweens.Kill(*backdrop);
        tweens.Fade(*backdrop, 0, _easeDuration).SetEase(&core::Utils::Ease::QuintInOut);
    }
    // The exit waits 1 second while the slide takes 0.3 by default, so the panel stays active
    // until the slide has ended; a longer _easeDuration must stay below kExitSeconds.
    Invoke(kExitSeconds, [this] { OnExitAnimationFinished(); });
    if (!_isComplete) {
        if (hud::UI* hud = TaskManager::Hud())
            hud->EnableUseButton();
    }
    Stop();
}

void GameTask::OnCloseClicked() {
    if (TaskManager* manager = TaskManager::Instance())
        manager->CloseCurrentTask(_taskID);
    else
        Hide();
}

// The report goes out in this same call, while the banner is still on its 0.3 second way to the
// centre. OnTaskCompletAnimationFinished follows when the banner arrives.
void GameTask::OnTaskCompleted() {
    if (engine::Node* banner = _parts.m_taskCompleteLabel.Get()) {
        engine::Tweens::Of(GetEngine())
            .AnchorMove(*banner, {0, 0}, 0.3)
            .OnComplete([live = engine::Ref<GameTask>(this)] {
                if (GameTask* t = live.Get())
                    t->OnTaskCompletAnimationFinished();
            });
    }
    if (TaskManager* manager = TaskManager::Instance())
        manager->TaskCompleted(_taskID);
}

void GameTask::OnExitAnimationFinished() {
    GetNode().SetActive(false);
}

}  // namespace vexor::tasks

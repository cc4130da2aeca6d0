#pragma once

#include <functional>
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "match/MatchHooks.h"

namespace vexor::meetings {

enum class BannerUIType : int { PlayerKill = 0, EmergencyMeeting = 1, DeadBodyReport = 2 };

// The short full-screen banner of a kill (to its victim), an emergency
// meeting or a reported body. Its view holds "Band", "Heading", "Number",
// "Character1", "Character2" and the emergency "Button"; the caller
// activates the view before the call and hides it in the action, which runs
// when the animation is done.
class BannerUI final : public engine::Behaviour, public match::MatchBanner {
  public:
    // The banner's pictures and texts, on the screen's canvas.
    explicit BannerUI(engine::Ref<engine::Node> view) : _view(std::move(view)) {}
    engine::Node* View() const { return _view.Get(); }

    // Each animation's length, and when the kill's two sounds play in it.
    static constexpr float kAnimationSeconds = 2.5f;
    static constexpr float kKillSoundAt = 0.3f;
    static constexpr float kKillSplashAt = 0.9f;

    void ShowBannerUI(BannerUIType type, int playerId, int player1ColorIndex, int player2ColorIndex,
                      int player1HatIndex, int player2HatIndex, std::string headingText,
                      std::function<void()> action);
    // Hooks of the animations.
    void AnimationDone();
    void PlayKillSound();
    void PlayKillSplashSound();

    // MatchBanner: the kill banner, shown and hidden by itself.
    void ShowKillBanner(const Kill& kill, std::function<void()> onFinished) override;

    // The animation that plays now ("Kill_Banner", "Emergency_Meeting",
    // "Body_Report"), empty when none does.
    const std::string& Animation() const { return _animation; }

  private:
    engine::Routine Animate(BannerUIType type);
    void ApplyLook(BannerUIType type);

    engine::Ref<engine::Node> _view;
    std::function<void()> _onAnimationDone;
    std::string _animation;
    engine::RoutineHandle _playing;
};

}  // namespace vexor::meetings

/*
 * Plays a timed banner on a view of named child nodes and runs a callback when its time is up.
 * Each banner goes through ShowBannerUI, which fills in texts and colours, stores the callback and
 * starts the Animate routine. That routine ends in AnimationDone, which hands control back through
 * the stored callback. There is one callback and one routine handle, so a single banner plays at a
 * time.
 */
#include "meetings/BannerUI.h"

#include "audio/SoundClips.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "meetings/MeetingParts.h"

namespace vexor::meetings {

namespace {

// Each kind's band, and what the second picture is: a kill's victim, the
// body a report found; an emergency shows its caller at the button alone.
struct BannerLook {
    Color band;
    std::string_view second;  // the second picture's sprite, empty: hidden
    bool button;
};

BannerLook LookOf(BannerUIType type) {
    switch (type) {
        case BannerUIType::EmergencyMeeting:
            return {{0.11f, 0.13f, 0.27f, 1}, {}, true};
        case BannerUIType::DeadBodyReport:
            return {{0.2f, 0.1f, 0.3f, 1}, "body", false};
        case BannerUIType::PlayerKill:
            break;
    }
    return {{0.86f, 0.12f, 0.12f, 1}, "avatar", false};
}

}  // namespace

// The sprite is written only when the kind has a second picture. An emergency hides that node and
// leaves its old sprite in place.
void BannerUI::ApplyLook(BannerUIType type) {
    const BannerLook look = LookOf(type);
    parts::SetColour(_view, "Band", look.band);
    parts::SetActive(_view, "Button", look.button);
    parts::SetActive(_view, "Character2", !look.second.empty());
    if (engine::Node* view = View())
        if (engine::Node* second = view->Find("Character2"); second && !look.second.empty())
            if (auto* image = second->GetComponent<engine::Image>())
                image->sprite = std::string(look.second);
}

// The two unnamed parameters are the hat indices, which have no effect on the banner.
void BannerUI::ShowBannerUI(BannerUIType type, int playerId, int player1ColorIndex,
                            int player2ColorIndex, int, int, std::string headingText,
                            std::function<void()> action) {
    parts::CloseTaskAndEmergencyPopup();
    parts::SetText(_view, "Number", std::to_string(playerId));
    parts::SetText(_view, "Heading", std::move(headingText));
    parts::SetColour(_view, "Character1", parts::Character(player1ColorIndex));
    parts::SetColour(_view, "Character2", parts::Character(player2ColorIndex));
    ApplyLook(type);
    _onAnimationDone = std::move(action);
    // A routine still running from an earlier banner would reach AnimationDone early and fire the
    // action just stored for this one.
    StopRoutine(_playing);
    _playing = StartRoutine(Animate(type));
}

// The band sweeps in, holds, and the banner reports that it is done.
engine::Routine BannerUI::Animate(BannerUIType type) {
    static constexpr const char* kNames[] = {"Kill_Banner", "Emergency_Meeting", "Body_Report"};
    _animation = kNames[static_cast<int>(type)];
    if (engine::Node* view = View()) {
        // Starts at zero width and grows to full in a quarter second. The tween isn't awaited, so
        // it runs inside the banner's time and doesn't lengthen it.
        view->SetLocalScale({0, 1, 1});
        engine::Tweens::Of(GetEngine()).Scale(*view, {1, 1, 1}, 0.25);
    }
    // The sound times count from the banner's start, so each wait is a difference: 0.3, then 0.6,
    // then 1.6 seconds, 2.5 in all, as long as the other kinds.
    if (type == BannerUIType::PlayerKill) {
        co_await engine::Wait(kKillSoundAt);
        PlayKillSound();
        co_await engine::Wait(kKillSplashAt - kKillSoundAt);
        PlayKillSplashSound();
        co_await engine::Wait(kAnimationSeconds - kKillSplashAt);
    } else {
        co_await engine::Wait(kAnimationSeconds);
    }
    AnimationDone();
}

void BannerUI::AnimationDone() {
    _animation.clear();
    // The member is emptied before the call, so the action may start another banner without losing
    // that one's action, and a repeated call does nothing.
    if (auto done = std::exchange(_onAnimationDone, nullptr))
        done();
}

void BannerUI::PlayKillSound() {
    parts::PlayEffect(audio::SoundClips::kKill);
}

void BannerUI::PlayKillSplashSound() {
    parts::PlayEffect(audio::SoundClips::kKillSplash);
}

void BannerUI::ShowKillBanner(const Kill& kill, std::function<void()> onFinished) {
    // With no view there is nothing to play, so the callback runs at once and a caller waiting for
    // it still goes on.
    if (!View()) {
        if (onFinished)
            onFinished();
        return;
    }
    View()->SetActive(true);
    ShowBannerUI(BannerUIType::PlayerKill, kill.killer, kill.killerColor, kill.victimColor,
                 kill.killerHat, kill.victimHat, kill.heading,
                 [view = _view, done = std::move(onFinished)] {
                     // The view is looked up again, as it may have gone during the animation. It
                     // is hidden before the caller's callback, which may therefore show it again.
                     if (auto* banner = view.Get())
                         banner->SetActive(false);
                     if (done)
                         done();
                 });
}

}  // namespace vexor::meetings

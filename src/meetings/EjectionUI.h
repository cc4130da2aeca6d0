#pragma once

#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::meetings {

// The result of a vote: who was ejected and whether they were a Vexor, or
// that nobody was, and how many Vexors remain. Its view holds "Character",
// "Hat", "Message", "Number" and "Remain". When its animation ends it
// dispatches "g-ec", upon which the meeting closes.
class EjectionUI final : public engine::Behaviour {
  public:
    // The screen's pictures and texts, on the meeting canvas.
    explicit EjectionUI(engine::Ref<engine::Node> view) : _view(std::move(view)) {}
    engine::Node* View() const { return _view.Get(); }

    // Each animation's length, and when its sound plays in it.
    static constexpr float kAnimationSeconds = 4.0f;
    static constexpr float kSoundAt = 1.5f;
    static constexpr const char* kNobodyText = "No one was ejected.";

    void SetMessage(std::string text, int playerId);
    void SetCharacterColor(int colorIndex);
    void PlayEjectionAnimation(bool isVexor, int hatNumber);
    void PlayNoEjectionAnimation();
    // Hooks of the animations.
    void OnEjectionDone();
    void PlayVexorSound();
    void PlayAgentSound();

    // "Ejection_UI_Anim", "Not_Vexor" or "SkipVote"; empty when none plays.
    const std::string& Animation() const { return _animation; }
    bool EjectionDone() const { return _ejectionDone; }
    // "1 Vexor Remains", else the count and " Vexors Remain".
    static std::string RemainText(int aliveVexors);

  private:
    void ShowRemaining();
    void SetHat(int hatNumber);
    engine::Routine Animate(std::string animation, bool vexorSound);

    engine::Ref<engine::Node> _view;
    std::string _animation;
    bool _ejectionDone = false;
    engine::RoutineHandle _playing;
};

}  // namespace vexor::meetings

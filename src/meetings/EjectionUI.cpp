/*
 * Plays the result of a vote as one timed coroutine. For an ejection the message and colour are
 * set by separate calls, while PlayEjectionAnimation lowers the count of living Vexors, places the
 * hat and starts Animate. PlayNoEjectionAnimation fills in its own message and hides the player.
 * Both paths end in OnEjectionDone, which tells the event bus and then raises the flag that
 * EjectionDone() reports.
 */
#include "meetings/EjectionUI.h"

#include "audio/SoundClips.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "match/GameplayManager.h"
#include "meetings/MeetingLooks.h"
#include "meetings/MeetingParts.h"

namespace vexor::meetings {

namespace {
// The ejected player drifts across the screen from here to the far side.
constexpr float kDriftFrom = -760;
}  // namespace

void EjectionUI::SetMessage(std::string text, int playerId) {
    parts::SetText(_view, "Message", std::move(text));
    // Player numbers count from 1; zero or less blanks the label, as when nobody was ejected.
    parts::SetText(_view, "Number", playerId > 0 ? std::to_string(playerId) : "");
}

void EjectionUI::SetCharacterColor(int colorIndex) {
    parts::SetColour(_view, "Character", parts::Character(colorIndex));
}

std::string EjectionUI::RemainText(int aliveVexors) {
    // Only 1 takes the singular, so zero reads "0 Vexors Remain".
    if (aliveVexors == 1)
        return "1 Vexor Remains";
    return std::to_string(aliveVexors) + " Vexors Remain";
}

void EjectionUI::ShowRemaining() {
    auto* gm = match::GameplayManager::i();
    parts::SetText(_view, "Remain", RemainText(gm ? gm->AliveVexorsCount : 0));
}

void EjectionUI::PlayEjectionAnimation(bool isVexor, int hatNumber) {
    _ejectionDone = false;
    // Lowered before ShowRemaining reads it, so ejecting one of two Vexors shows "1 Vexor
    // Remains". Each call lowers it again, so call this once per ejection.
    if (auto* gm = match::GameplayManager::i(); gm && isVexor)
        gm->AliveVexorsCount -= 1;
    ShowRemaining();
    SetHat(hatNumber);
    parts::SetActive(_view, "Character", true);
    // An animation still running is stopped first, or it would go on switching the texts and
    // report its own end during the new one.
    StopRoutine(_playing);
    _playing = StartRoutine(Animate(isVexor ? "Ejection_UI_Anim" : "Not_Vexor", isVexor));
}

void EjectionUI::PlayNoEjectionAnimation() {
    _ejectionDone = false;
    ShowRemaining();
    SetMessage(kNobodyText, 0);
    parts::SetActive(_view, "Character", false);
    parts::SetActive(_view, "Hat", false);
    StopRoutine(_playing);
    _playing = StartRoutine(Animate("SkipVote", false));
}

void EjectionUI::SetHat(int hatNumber) {
    engine::Node* hat = View() ? View()->Find("Character/Hat") : nullptr;
    if (!hat)
        return;
    const MeetingLooks* looks = MeetingLooks::Current();
    // Hat number 0, no installed looks and an index without a hat all give an empty name, which
    // hides the hat node.
    const std::string sprite = looks && hatNumber > 0 ? looks->HatSprite(hatNumber - 1) : "";
    hat->SetActive(!sprite.empty());
    if (sprite.empty())
        return;
    // `looks` cannot be null here, since without it the sprite would have been empty.
    const HatPlace place = looks->EjectionPlace(hatNumber - 1);
    hat->GetComponent<engine::Image>()->sprite = sprite;
    hat->SetLocalPosition({place.X, place.Y, 0});
    hat->SetLocalScale({-place.Scale, place.Scale, 1});
}

// The message and the count fade in while the player drifts and turns
// across the screen; the sound marks the moment the verdict reads.
engine::Routine EjectionUI::Animate(std::string animation, bool vexorSound) {
    _animation = std::move(animation);
    auto& tweens = engine::Tweens::Of(GetEngine());
    if (engine::Node* character = View() ? View()->Find("Character") : nullptr) {
        // An earlier run leaves the character turned and on the far side, so place and rotation
        // are reset before the tweens start.
        character->SetAnchoredPosition({kDriftFrom, 0});
        character->SetLocalRotation({});
        tweens.AnchorMove(*character, {-kDriftFrom, 0}, kAnimationSeconds);
        tweens.Rotate(*character, {0, 0, -170}, kAnimationSeconds);
    }
    // Both texts are hidden at the start and switched on in turn: the message at 1.5 s, the count
    // at 2.5 s.
    parts::SetActive(_view, "Message", false);
    parts::SetActive(_view, "Remain", false);
    co_await engine::Wait(kSoundAt);
    parts::SetActive(_view, "Message", true);
    if (_animation != "SkipVote")
        vexorSound ? PlayVexorSound() : PlayAgentSound();
    co_await engine::Wait(1.0);
    parts::SetActive(_view, "Remain", true);
    // The rest of the animation, 4.0 - 1.5 - 1.0 = 1.5 s, so that the waits add up to the tweens'
    // length.
    co_await engine::Wait(kAnimationSeconds - kSoundAt - 1.0);
    OnEjectionDone();
}

void EjectionUI::OnEjectionDone() {
    // The name is cleared before the event goes out, and the flag is raised only after Dispatch
    // returns.
    _animation.clear();
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(core::EventNames::EjectionFinished);
    _ejectionDone = true;
}

void EjectionUI::PlayVexorSound() {
    parts::PlayEffect(audio::SoundClips::kEjectVexor);
}

void EjectionUI::PlayAgentSound() {
    parts::PlayEffect(audio::SoundClips::kEjectAgent);
}

}  // namespace vexor::meetings

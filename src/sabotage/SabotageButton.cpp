/*
 * Runs a sabotage button: its cooldown, its cover image and the request sent when it is used.
 * ActivateCooldown disables the button and starts the count, Tick counts down and redraws the
 * cover, and DeactivateCooldown ends it, enabling the button again if that was asked for.
 */
#include "sabotage/SabotageButton.h"

#include <cstdint>

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "protocol/PacketHelper.h"

namespace vexor::sabotage {

SabotageButton::SabotageButton(engine::Button& button, engine::Image& cover)
    : _button(&button), _cover(&cover) {}

void SabotageButton::Tick(float deltaTime) {
    // A paused cooldown keeps its remaining time and its cover as they are.
    if (!_underCooldown || _pauseCooldown)
        return;
    CurrentCooldownTime -= deltaTime;
    if (CurrentCooldownTime <= 0) {
        DeactivateCooldown();
        return;
    }
    // With 7.5 of 10 seconds left the fill is 0.75. The test keeps a zero CooldownTime out of the
    // division.
    ShowCover(true, CooldownTime > 0 ? CurrentCooldownTime / CooldownTime : 0);
}

void SabotageButton::SetActive(bool value) {
    GetNode().SetActive(value);
}

bool SabotageButton::IsShown() const {
    return GetNode().ActiveSelf();
}

void SabotageButton::Enable() {
    if (engine::Button* button = _button.Get())
        button->interactable = true;
    ShowCover(false, 1);
}

void SabotageButton::Disable() {
    if (engine::Button* button = _button.Get())
        button->interactable = false;
    ShowCover(true, 1);
}

bool SabotageButton::IsPressable() const {
    const engine::Button* button = _button.Get();
    return button && button->interactable && IsShown();
}

void SabotageButton::ActivateCooldown(float seconds) {
    _underCooldown = true;
    CooldownTime = CurrentCooldownTime = seconds;
    Disable();
}

void SabotageButton::DeactivateCooldown() {
    _underCooldown = false;
    CooldownTime = CurrentCooldownTime = 0;
    ShowCover(false, 1);
    // Without the flag only the cover goes and `interactable` stays as it was. The flag is cleared
    // first, so it serves one cooldown.
    if (_enableAfterCooldown) {
        _enableAfterCooldown = false;
        Enable();
    }
}

void SabotageButton::Rearm(float seconds) {
    Disable();
    EnableAfterCooldown(true);
    ActivateCooldown(seconds);
}

void SabotageButton::OnAction() {
    protocol::PacketHelper::SendSabotage(static_cast<std::uint8_t>(_sabotageId));
    // Makes IsPressable false at once, without waiting for an answer to the request.
    Disable();
}

void SabotageButton::ShowCover(bool shown, float fill) {
    engine::Image* cover = _cover.Get();
    if (!cover)
        return;
    cover->GetNode().SetActive(shown);
    cover->fillAmount = fill;
}

}  // namespace vexor::sabotage

#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Button;
class Image;
}  // namespace vexor::engine

namespace vexor::sabotage {

// One sabotage on the sabotage map, its node named like the sabotage. A
// press asks the server for it; the sabotage manager decides when the button
// is disabled, cooled down or re-armed. The node carries the engine's Button;
// the cover over a button that cannot be used fills with the part of a
// cooldown still to run. The manager ticks the cooldown, so it runs on while
// the map is closed.
class SabotageButton final : public engine::Behaviour {
  public:
    SabotageButton(engine::Button& button, engine::Image& cover);

    float CooldownTime = 0;         // length of the current cooldown
    float CurrentCooldownTime = 0;  // seconds left

    void SetActive(bool value);
    void Show() { SetActive(true); }
    void Hide() { SetActive(false); }
    bool IsShown() const;

    void Enable();
    void Disable();
    void SetEnabled(bool value) { value ? Enable() : Disable(); }
    bool IsPressable() const;

    void SetSabotageId(int id) { _sabotageId = id; }
    int SabotageId() const { return _sabotageId; }
    void EnableAfterCooldown(bool value) { _enableAfterCooldown = value; }
    bool WillEnableAfterCooldown() const { return _enableAfterCooldown; }

    void ActivateCooldown(float seconds);
    void DeactivateCooldown();
    void PauseCooldown() { _pauseCooldown = true; }
    void UnpauseCooldown() { _pauseCooldown = false; }
    bool IsCooldownPaused() const { return _pauseCooldown; }
    bool IsCooldownActive() const { return _underCooldown; }

    // Disabled and, with `seconds`, re-armed once they have run.
    void Rearm(float seconds);

    // The press: asks for the sabotage, then waits for the manager's verdict.
    void OnAction();
    // One frame of the cooldown.
    void Tick(float deltaTime);

    // The cover's look, for the tests and the map's screenshot.
    const engine::Image* Cover() const { return _cover.Get(); }

  private:
    void ShowCover(bool shown, float fill);

    engine::Ref<engine::Button> _button;
    engine::Ref<engine::Image> _cover;
    int _sabotageId = 0;
    bool _pauseCooldown = false;
    bool _enableAfterCooldown = false;
    bool _underCooldown = false;
};

}  // namespace vexor::sabotage

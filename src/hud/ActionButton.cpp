/*
 * Keeps a HUD button's look, cooldown and list of reachable objects. Enable, Disable, SetVisible
 * and SetAltModeActive each set a flag and call ApplyLook, which works out sprite, colours and
 * pressability from all the flags together. Awake looks up the widgets those calls write to, and a
 * missing one is skipped. Update runs the cooldown down and ends it through the virtual
 * DeactivateCooldown, so a subclass can extend that moment.
 */
#include "hud/ActionButton.h"

#include <algorithm>
#include <string>

#include "core/Constants.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/LocalAvatar.h"
#include "hud/UI.h"

namespace vexor::hud {
namespace {
constexpr float kDimmedAlpha = 0.6f;
}

void ActionButton::Awake() {
    _button = GetNode().GetComponent<engine::Button>();
    _image = GetNode().GetComponent<engine::Image>();
    if (engine::Node* label = GetNode().FindChild("Cooldown"))
        _cooldownText = label->GetComponent<engine::Text>();
    if (engine::Node* caption = GetNode().FindChild("Label"))
        _caption = caption->GetComponent<engine::Text>();
    _badge = GetNode().FindChild("Badge");
    ShowCooldownLabel(false);
    ApplyLook();
}

void ActionButton::AddSensorData(SensorData data) {
    if (!data)
        return;
    const engine::Node* object = data->gameObject();
    auto same = std::find_if(_sensorData.begin(), _sensorData.end(),
                             [object](const SensorData& d) { return d->gameObject() == object; });
    // Replacing in place keeps the entry's position, which decides ties in
    // GetDataForClosestObject.
    if (same != _sensorData.end())
        *same = std::move(data);
    else
        _sensorData.push_back(std::move(data));
}

void ActionButton::RemoveSensorData(const core::EventSensorTriggeredData& data) {
    for (auto it = _sensorData.rbegin(); it != _sensorData.rend(); ++it) {
        // The kind must match too: once an entry has been replaced by one of another kind, a
        // removal for the old kind leaves it alone.
        if ((*it)->gameObject() == data.gameObject() && (*it)->type == data.type) {
            // A reverse iterator's base lies one element past the one it refers to, hence the step
            // before converting. The erase invalidates the iterator, so the loop ends here.
            _sensorData.erase(std::next(it).base());
            return;
        }
    }
}

ActionButton::SensorData ActionButton::GetDataForClosestObject(Vec2 from) const {
    SensorData closest;
    float best = 0;
    for (const SensorData& data : _sensorData) {
        const engine::Node* object = data->gameObject();
        if (!object)
            continue;
        const Vec3 at = object->WorldPosition();
        const float dx = at.x - from.x;
        const float dy = at.y - from.y;
        // Squared distances order the same as real ones, so no root is needed: offsets (3, 4) give
        // 25 and beat (0, 6) with 36.
        const float distance = dx * dx + dy * dy;
        // The first live entry is taken at any distance, so the starting 0 in best is never
        // compared.
        if (!closest || distance < best) {
            closest = data;
            best = distance;
        }
    }
    return closest;
}

ActionButton::SensorData ActionButton::TakeClosest() {
    SensorData closest = GetDataForClosestObject(LocalAvatarPosition());
    // The local pointer shares ownership, so the data outlives its removal from the list.
    if (closest)
        RemoveSensorData(*closest);
    return closest;
}

Vec2 ActionButton::LocalAvatarPosition() {
    return local::Position().value_or(Vec2{});
}

void ActionButton::SetHud(UI& hud) {
    _hud = &hud;
}

void ActionButton::SetActive(bool active) {
    GetNode().SetActive(active);
}

bool ActionButton::IsShown() const {
    return GetNode().ActiveInHierarchy();
}

void ActionButton::Enable() {
    _lit = true;
    ApplyLook();
}

void ActionButton::Disable() {
    _lit = false;
    ApplyLook();
}

void ActionButton::SetEnabled(bool value) {
    value ? Enable() : Disable();
}

void ActionButton::SetVisible(bool visible) {
    _visible = visible;
    ShowCooldownLabel(visible && CooldownTime > 0);
    ApplyLook();
}

void ActionButton::SetAltModeActive(bool active) {
    _altMode = active;
    ApplyLook();
}

bool ActionButton::Interactable() const {
    const engine::Button* button = _button.Get();
    // The flag on the button covers lit and visible; IsShown adds the node and its parents, so a
    // hidden panel blocks the press.
    return button && button->interactable && IsShown();
}

// An invisible button keeps its enabled state for when it shows again, but
// a press must not reach it while something else is drawn in its place.
void ActionButton::ApplyLook() {
    const Look& look = _altMode ? (_lit ? AltActiveSprite : AltInactiveSprite)
                                : (_lit ? ActiveSprite : InactiveSprite);
    if (engine::Button* button = _button.Get())
        button->interactable = _lit && _visible;
    if (engine::Image* image = _image.Get()) {
        image->sprite = look.sprite;
        image->color = _visible ? look.colour : core::Game::Constants::InvisibilityColor;
    }
    if (engine::Text* caption = _caption.Get()) {
        // The colour brings its own alpha, so it has to be assigned before the alpha is cleared.
        caption->color = look.caption;
        if (!_visible)
            caption->SetAlpha(0);
    }
    // The key fades with the look, so a disabled button reads as one.
    const float alpha = !_visible ? 0.0f : _lit ? 1.0f : kDimmedAlpha;
    if (engine::Node* badge = _badge.Get()) {
        for (engine::Image* part : badge->GetComponentsInChildren<engine::Image>(true))
            part->SetAlpha(alpha);
        for (engine::Text* part : badge->GetComponentsInChildren<engine::Text>(true))
            part->SetAlpha(alpha);
    }
}

void ActionButton::ShowCooldownLabel(bool shown) {
    if (engine::Text* label = _cooldownText.Get())
        label->GetNode().SetActive(shown);
}

void ActionButton::ActivateCooldown(float seconds) {
    // A call during a running cooldown restarts it at the new length instead of adding to it. A
    // pause stays in force, holding the time until UnpauseCooldown.
    CooldownTime = seconds;
    _underCooldown = true;
    ShowCooldownLabel(_visible);
    // Written even while the label is hidden, so it is current when SetVisible brings it back.
    WriteCooldownLabel();
    Disable();
}

void ActionButton::DeactivateCooldown() {
    CooldownTime = 0;
    _underCooldown = false;
    ShowCooldownLabel(false);
    // The request counts for one cooldown only. Without it the button stays disabled until
    // something else calls Enable.
    if (_enableAfterCooldown) {
        _enableAfterCooldown = false;
        Enable();
    }
}

void ActionButton::Update() {
    if (!_underCooldown || _pauseCooldown)
        return;
    CooldownTime -= GetEngine().DeltaTime();
    // A frame can overshoot: 0.25 seconds left less a 0.5 second frame gives -0.25, which
    // DeactivateCooldown resets to 0.
    if (CooldownTime <= 0) {
        DeactivateCooldown();
        return;
    }
    WriteCooldownLabel();
}

// Whole seconds left, truncated: the last partial second reads "0 Sec".
void ActionButton::WriteCooldownLabel() {
    if (engine::Text* label = _cooldownText.Get())
        label->text = std::to_string(static_cast<int>(CooldownTime)) + " Sec";
}

}  // namespace vexor::hud

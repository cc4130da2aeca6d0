#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Math.h"
#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Button;
class Image;
class Text;
}  // namespace vexor::engine

namespace vexor::hud {

class UI;

// One of the HUD's action buttons: a screen button with enabled and disabled
// looks (and a second pair for an alternative mode), a cooldown with its
// label, and the objects in reach it can act on. It sits on a node that has
// the engine's Button and Image, with an optional child "Cooldown" text; a
// press runs OnAction (bound by the HUD's builder).
class ActionButton : public engine::Behaviour {
  public:
    using SensorData = std::shared_ptr<const core::EventSensorTriggeredData>;

    // The disc and the caption written on it.
    struct Look {
        std::string sprite;
        Color colour;
        Color caption;
    };

    Look ActiveSprite;
    Look InactiveSprite;
    Look AltActiveSprite;
    Look AltInactiveSprite;
    float CooldownTime = 0;  // seconds left

    // --- Objects in reach, one entry per object ---------------------------
    // Replaces an entry for the same object.
    void AddSensorData(SensorData data);
    // The last entry with the same object and kind; nothing when none.
    void RemoveSensorData(const core::EventSensorTriggeredData& data);
    void ClearSensorData() { _sensorData.clear(); }
    int GetSensorDataCount() const { return static_cast<int>(_sensorData.size()); }
    bool HasSensorData() const { return !_sensorData.empty(); }
    // The entry whose object lies nearest to `from` in x and y (the first
    // wins a tie); objects destroyed since they were sensed are skipped.
    SensorData GetDataForClosestObject(Vec2 from) const;

    // --- Looks ------------------------------------------------------------
    void Show() { SetActive(true); }
    void Hide() { SetActive(false); }
    // An inactive button also stops counting its cooldown.
    void SetActive(bool active);
    bool IsShown() const;
    void Enable();
    void Disable();
    virtual void SetEnabled(bool value);
    bool IsLit() const { return _lit; }
    // Kept active (and counting) but drawn transparent and not pressable;
    // the label shows only while a cooldown runs.
    void SetVisible(bool visible);
    bool IsVisible() const { return _visible; }
    void SetAltModeActive(bool active);
    bool IsAltModeActive() const { return _altMode; }
    // Whether a press would reach OnAction now.
    bool Interactable() const;

    // --- Cooldown ---------------------------------------------------------
    void ActivateCooldown(float seconds);
    virtual void DeactivateCooldown();
    void EnableAfterCooldown(bool enable) { _enableAfterCooldown = enable; }
    bool WillEnableAfterCooldown() const { return _enableAfterCooldown; }
    void PauseCooldown() { _pauseCooldown = true; }
    void UnpauseCooldown() { _pauseCooldown = false; }
    bool IsCooldownPaused() const { return _pauseCooldown; }
    bool IsCooldownActive() const { return _underCooldown; }
    engine::Text* CooldownText() const { return _cooldownText.Get(); }

    virtual void OnAction() {}

    // The HUD the button belongs to (set by the HUD's builder).
    void SetHud(UI& hud);

  protected:
    void Awake() override;
    void Update() override;

    // The HUD this button belongs to, null outside one.
    UI* Hud() const { return _hud.Get(); }
    // The local avatar's place, or the origin while there is none.
    static Vec2 LocalAvatarPosition();
    // The nearest entry, removed from the map; null when the map is empty.
    SensorData TakeClosest();
    void ShowCooldownLabel(bool shown);
    void WriteCooldownLabel();

    bool _underCooldown = false;
    bool _enableAfterCooldown = false;

  private:
    void ApplyLook();

    std::vector<SensorData> _sensorData;
    engine::Ref<UI> _hud;
    engine::Ref<engine::Button> _button;
    engine::Ref<engine::Image> _image;
    engine::Ref<engine::Text> _cooldownText;
    engine::Ref<engine::Text> _caption;  // child "Label"
    engine::Ref<engine::Node> _badge;    // child "Badge": the key
    bool _lit = true;
    bool _visible = true;
    bool _altMode = false;
    bool _pauseCooldown = false;
};

}  // namespace vexor::hud

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "content/SabotagesCatalog.h"
#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "match/MatchHooks.h"
#include "sabotage/SabotageMap.h"

namespace vexor::engine {
class Image;
class Light2D;
class Node;
class Text;
}  // namespace vexor::engine

namespace vexor::tasks {
class Pointer;
}

namespace vexor::sabotage {

class SabotageButton;

// Applies the sabotages the server announces: door sets closing and
// opening, and one critical sabotage at a time (lights out, the energy
// alarm with its countdown, hidden identities with theirs), with the repair
// points for the crew. It keeps a Vexor's sabotage buttons on the map and on
// the HUD disabled, cooling down or re-armed. The server alone decides the
// end: a countdown running out changes nothing here. Its node sits under the
// world, which reaches it as its MatchSabotage.
class SabotageManager final : public engine::Behaviour, public match::MatchSabotage {
  public:
    static constexpr float kStepSeconds = 0.01f;
    static constexpr int kSteps = 100;
    // The vision left when the lights are out.
    static constexpr float kDarkRadius = 1.5f;
    static constexpr float kDoorSeconds = 0.5f;
    static constexpr float kBlinkSeconds = 0.5f;
    static constexpr float kVolume = 0.5f;
    // The overlay's alpha at a fully grey world.
    static constexpr float kGreyAlpha = 0.55f;

    struct Parts {
        SabotageMap map;
        // The door sets, children named like their sabotages; each child of
        // a set is a door whose first child casts its shadow and whose
        // second is its picture.
        engine::Ref<engine::Node> doors;
        engine::Ref<engine::Image> redEffect;
        engine::Ref<engine::Image> greyEffect;
        engine::Ref<engine::Text> gameEnds;
        engine::Ref<engine::Text> gameEndsTime;
        std::vector<engine::Ref<tasks::Pointer>> pointers;
    };

    SabotageManager(content::SabotagesCatalog catalog, Parts parts);

    static SabotageManager* Instance() { return s_Instance; }

    // --- MatchSabotage ------------------------------------------------------
    void Sabotage(std::uint8_t sabotageId) override;
    void FinishSabotage(std::uint8_t sabotageId) override;
    void TaskComplete(std::uint8_t taskId) override;
    void ResetSabotageForGhost() override;
    void RemoveLightColliders() override;

    // The local player solved a repair panel.
    void TaskCompleted(int taskNumber);
    bool IsSabotage() const { return _currentSabotage != 0; }
    int CurrentSabotage() const { return _currentSabotage; }
    void ShowSabotageMap();
    void HideSabotageMap();
    bool IsSabotageMapShown() const;
    void ElectricalReset();
    void ControlRoomReset();

    // The map button of an activated sabotage, or null.
    SabotageButton* ButtonOf(int sabotageId) const;
    // How often a limited sabotage ran; -1 for one that is not limited.
    int UseCount(int sabotageId) const;
    // 0 in colour, 1 fully grey.
    float EffectAmount() const { return _effectAmount; }
    bool AlarmOn() const { return _redEffectOn; }
    const Parts& GetParts() const { return _parts; }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    using Entry = Vexor::Config::Sabotage;

    void Subscribe(bool listen);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnMeetingClosed(const core::EventDataPtr& data);
    void ActivateButtons();
    const Entry* Active(int id) const;
    bool Limited(const Entry& sabotage, int limit) const;
    // Every active map button disabled and re-armed with `seconds` unless
    // its limited sabotage has been used n times.
    void RearmAll(float seconds);

    void StartDoorSabotage(const Entry& sabotage);
    void StartCritical(const Entry& sabotage);
    void FinishCritical(const Entry& sabotage);
    void SetUpRepairPoints(const Entry& sabotage);
    void ClearRepairPoints();
    void CloseDoors(std::string_view name);
    void OpenDoors(std::string_view name);
    engine::Node* DoorSet(std::string_view name) const;

    void AlarmOff();
    void HideCountdown();
    void RestoreIdentities();
    void SetLights(float radius);
    void SetEffectAmount(float amount);
    void SetSabotageLine(std::string_view text, Color colour);
    void StopPresentSabotage();

    engine::Routine LightsOut(bool lightoff);
    engine::Routine LightsRestore();
    engine::Routine Identity();
    engine::Routine IdentityRestore();
    engine::Routine RedBlink();
    engine::Routine Countdown(int seconds);

    static inline SabotageManager* s_Instance = nullptr;

    content::SabotagesCatalog _catalog;
    Parts _parts;
    std::map<int, engine::Ref<SabotageButton>> _activeSabotageButtons;
    std::map<int, const Entry*> _activeSabotages;
    std::map<int, int> _sabotagedTimes;
    int _currentSabotage = 0;
    std::map<const engine::Node*, float> _doorHeights;
    float _effectAmount = 0;
    bool _redEffectOn = false;
    int _energySoundIndex = 0;
    engine::RoutineHandle _presentSabotage;
    engine::RoutineHandle _countdown;
    engine::RoutineHandle _blink;
};

}  // namespace vexor::sabotage

#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/EventData.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Ref.h"
#include "hud/BasePopup.h"
#include "hud/PopupData.h"
#include "hud/PopupFrame.h"

namespace vexor::engine {
class Image;
class Node;
class Resources;
class Toggle;
}  // namespace vexor::engine

namespace vexor::customization {

// The waiting room's customization popup: colour, hat and pet. Every press
// is a request; the popup redraws from the match's player list when the
// server answers (and when players join or leave), never from its wishes.
// Colours are exclusive; a colour or pet request locks its tab until its
// answer, or until kAnswerSeconds pass without one.
class PlayerCustomization final : public hud::BasePopup {
  public:
    class Data : public hud::PopupData {
      public:
        int ColorIndex = 0;
        int HatNumber = 0;
        int PetNumber = 0;
        std::vector<bool> TakenSlots;  // one per colour: some player wears it
        void Reset();
    };

    static constexpr float kCooldownSeconds = 2;
    // The server answers every request it takes; one it drops (the room
    // left the lobby meanwhile) must not leave the popup locked.
    static constexpr float kAnswerSeconds = 5;
    static constexpr std::string_view kResourcePath = "Popups/PlayerCustomization";

    PlayerCustomization() : BasePopup(hud::PopupManager::Popup::PlayerCustomization) {}

    static void BuildPrefab(engine::Node& root);
    // Registers kResourcePath.
    static void RegisterPrefab(engine::Resources& resources);

    // The one shared data object, refilled before every display.
    static const std::shared_ptr<Data>& PreAllocData();
    // Resets `data` and fills it from the match: the colours worn, and the
    // local player's colour, hat and pet.
    static void FillFromMatch(Data& data);

    void Initialize(std::shared_ptr<hud::PopupData> data) override;
    void Show() override;
    void Hide() override;
    void UpdateUI(const core::EventDataPtr& event = nullptr);
    void InitUI();
    void InitiateTabs(int index);
    void OnClickColorSlot(int index);
    void OnClickHatSlot(int index);
    void OnClickPetSlot(int index);
    void OnClickBack();
    void SetHat(int hatNumber);
    void SetPet(int index);
    void SetSlotTaken(int index, bool taken, bool currentPlayer);
    void SetHatSlotTaken(int index, bool taken);
    void SetPetSlotTaken(int index, bool taken);
    void OnPlayerCustomize(const core::EventDataPtr& event);
    void OnPlayerHatPetCustomize(const core::EventDataPtr& event);
    void OnToggleColourLabels(bool on);

    bool Busy() const { return _busy; }
    bool BusyHatPet() const { return _busyHatPet; }
    const Data* Shown() const { return _data.get(); }
    engine::Node* ColorSlot(int index) const;
    engine::Node* HatSlot(int index) const;
    engine::Node* PetSlot(int index) const;
    engine::Node* HatPreview() const { return _hatCharacter.Get(); }

  private:
    void Listen(bool listen);
    void FillProgress(engine::Node& bar, int& request);
    void MarkSlot(engine::Node& slot, bool chosen, int selectedMark) const;
    double Now() const;

    std::shared_ptr<Data> _data;
    bool _initialized = false;
    bool _busy = false;
    bool _busyHatPet = false;
    bool _listening = false;
    double _cooldownExpireTime = 0;
    double _cooldownHatPetExpireTime = 0;
    int _colourRequest = 0;  // counts requests, so a late time-out spares a newer one
    int _petRequest = 0;
    engine::TweenHandle _runningTween;

    engine::Ref<engine::Node> _colorSlots;
    engine::Ref<engine::Node> _hatSlots;
    engine::Ref<engine::Node> _petSlots;
    engine::Ref<engine::Image> _characterBody;
    engine::Ref<engine::Node> _hatCharacter;
    engine::Ref<engine::Node> _petCharacter;
    engine::Ref<engine::Node> _headerTabs;
    engine::Ref<engine::Node> _Tabs;
    engine::Ref<engine::Toggle> _labelsToggle;
    hud::PopupFrame _frame;
};

}  // namespace vexor::customization

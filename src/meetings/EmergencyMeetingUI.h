#pragma once

#include <functional>
#include <string>

#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "match/MatchHooks.h"

namespace vexor::meetings {

// The emergency button's popup: how many meetings the local player may
// still call, or how long until the next one, and the push button that asks
// the server for a meeting. Its view is the popup, with "Message" and the
// button "Push". The countdown runs whether or not the popup is shown.
class EmergencyMeetingUI final : public engine::Behaviour, public match::MatchEmergencyPanel {
  public:
    explicit EmergencyMeetingUI(engine::Ref<engine::Node> view) : _view(std::move(view)) {}
    engine::Node* View() const { return _view.Get(); }

    // The popup of the scene, null when there is none.
    static inline EmergencyMeetingUI* instance = nullptr;

    static constexpr const char* kSabotageText =
        "EMERGENCY BUTTON IS DISABLED DURING <color=#FF0000>SABOTAGE!<color=#2C3A6D>";

    // Whether a sabotage is on now; the client installs the sabotage
    // manager's answer. Without one there is never a sabotage.
    std::function<bool()> sabotageActive;

    // MatchEmergencyPanel
    void Init() override;
    void SetTimer(float seconds) override;

    void ShowEmergencyPopup();
    void HideEmergencyPopup();
    void EmergencyMeetingButtonPressed();

    std::string Message() const;
    bool PopupShown() const;
    // The push button's grey: 1 grey, 0 in colour.
    float EffectAmount() const { return _effectAmount; }
    int MeetingsLeft() const { return _meetingsLeft; }
    float TimeLeft() const { return m_CurrTime; }

    static std::string CountdownText(float secondsLeft);
    static std::string MeetingsLeftText(int meetingsLeft);

  protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    void Subscribe(bool listen);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnSabotageFixed(const core::EventDataPtr& data);
    void SetMessage(std::string text);
    void SetEffect(float amount);
    bool SabotageOn() const { return sabotageActive && sabotageActive(); }

    engine::Ref<engine::Node> _view;
    bool m_DisableButton = false;
    float m_CurrTime = 0;
    int _meetingsLeft = 0;
    bool _counting = false;
    float _effectAmount = 0;
};

}  // namespace vexor::meetings

/*
 * Decides when the local player may call an emergency meeting and says why not. Init loads the
 * allowance and subscribes to the bus, SetTimer starts a cooldown, and Update counts it down and
 * swaps the countdown text for the allowance at zero. A sabotage seen when the popup opens halts
 * the count until it is fixed or the popup is opened again. A press spends one meeting and stays
 * locked until the next SetTimer.
 */
#include "meetings/EmergencyMeetingUI.h"

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameplayManager.h"
#include "match/World.h"
#include "meetings/MeetingParts.h"
#include "protocol/PacketHelper.h"

namespace vexor::meetings {

namespace Names = core::EventNames;

namespace {
constexpr Color kGrey{0.55f, 0.55f, 0.55f, 1};
constexpr Color kPushColour{0.86f, 0.12f, 0.12f, 1};
}  // namespace

void EmergencyMeetingUI::Awake() {
    // The first popup to wake keeps the place, and OnDestroy clears it only if it is the holder,
    // so destroying a second popup leaves the first reachable.
    if (!instance)
        instance = this;
}

void EmergencyMeetingUI::OnDestroy() {
    Subscribe(false);
    if (instance == this)
        instance = nullptr;
}

void EmergencyMeetingUI::Subscribe(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    // Removed before being added, so that a repeated Init does not leave each handler registered
    // twice.
    bus->RemoveListener<&EmergencyMeetingUI::OnGameStarted>(Names::GameStarted, this);
    bus->RemoveListener<&EmergencyMeetingUI::OnSabotageFixed>(Names::CriticalSabotageEnded, this);
    if (!listen)
        return;
    bus->Listen<&EmergencyMeetingUI::OnGameStarted>(Names::GameStarted, this);
    bus->Listen<&EmergencyMeetingUI::OnSabotageFixed>(Names::CriticalSabotageEnded, this);
}

void EmergencyMeetingUI::Init() {
    Subscribe(true);
    auto* gm = match::GameplayManager::i();
    // Without a gameplay manager the allowance is 0, and the button refuses.
    _meetingsLeft = gm ? gm->GameSettings.NumOfEmergencyMeetingPerUser : 0;
    SetMessage(MeetingsLeftText(_meetingsLeft));
}

void EmergencyMeetingUI::OnGameStarted(const core::EventDataPtr&) {
    auto* gm = match::GameplayManager::i();
    SetTimer(gm ? gm->GameSettings.GameStartEmergencyMeetingActionCooldown : 0);
}

void EmergencyMeetingUI::SetTimer(float seconds) {
    // Releases the lock set by the last press. Even a timer of 0 starts counting, so the next
    // Update ends it and shows the allowance.
    m_DisableButton = false;
    m_CurrTime = seconds;
    _counting = true;
}

std::string EmergencyMeetingUI::CountdownText(float secondsLeft) {
    // The cast drops the fraction: 9.8 s left reads 9SEC, and the last second reads 0SEC.
    return "NEXT MEETING WILL BE AVAILABLE IN <color=#FF0000>" +
           std::to_string(static_cast<int>(secondsLeft)) + "SEC";
}

std::string EmergencyMeetingUI::MeetingsLeftText(int meetingsLeft) {
    // Both 0 and 1 take the singular.
    return "YOU HAVE <color=#FF0000> " + std::to_string(meetingsLeft) +
           (meetingsLeft < 2 ? " EMERGENCY <color=#2C3A6D> MEETING LEFT"
                             : " EMERGENCY <color=#2C3A6D> MEETINGS LEFT");
}

void EmergencyMeetingUI::Update() {
    if (!_counting)
        return;
    m_CurrTime -= static_cast<float>(GetEngine().DeltaTime());
    SetMessage(CountdownText(m_CurrTime));
    // In the frame that crosses zero the allowance replaces the countdown text just written, so no
    // zero or negative time stays on screen.
    if (m_CurrTime <= 0) {
        _counting = false;
        SetMessage(MeetingsLeftText(_meetingsLeft));
    }
}

void EmergencyMeetingUI::ShowEmergencyPopup() {
    if (auto* view = View())
        view->SetActive(true);
    if (auto* world = match::World::i())
        if (auto* tasks = world->GetTaskManager())
            tasks->SetCurrentTaskActive(false);
    // Stops the count where it stands, say at 7 s, because Update would otherwise write over the
    // sabotage text in the next frame. It later resumes from 7.
    if (SabotageOn()) {
        _counting = false;
        SetMessage(kSabotageText);
        SetEffect(1);
        return;
    }
    if (m_CurrTime > 0)
        _counting = true;
    else
        SetMessage(MeetingsLeftText(_meetingsLeft));
    SetEffect(0);
}

void EmergencyMeetingUI::OnSabotageFixed(const core::EventDataPtr&) {
    // Picks up a count that ShowEmergencyPopup stopped; if the popup was not opened during the
    // sabotage, the count never stopped and this changes nothing.
    if (m_CurrTime > 0)
        _counting = true;
    else
        SetMessage(MeetingsLeftText(_meetingsLeft));
    SetEffect(0);
}

void EmergencyMeetingUI::HideEmergencyPopup() {
    if (auto* view = View())
        view->SetActive(false);
}

void EmergencyMeetingUI::EmergencyMeetingButtonPressed() {
    // Tested again at the press, since a sabotage may have begun while the popup was open.
    if (m_CurrTime > 0 || _meetingsLeft <= 0 || m_DisableButton || SabotageOn())
        return;
    m_DisableButton = true;
    // Spent locally at the press, without waiting for an answer from the server.
    _meetingsLeft -= 1;
    HideEmergencyPopup();
    auto* gm = match::GameplayManager::i();
    for (const auto& player : gm ? gm->GetPlayers() : std::vector<match::GamePlayer>{})
        if (player.IsCurrent)
            protocol::PacketHelper::SendEmergencyMeeting(player.Number);
}

std::string EmergencyMeetingUI::Message() const {
    // Reads the label back from the view; a missing view, node or text gives an empty string.
    const engine::Node* node = View() ? View()->Find("Message") : nullptr;
    const auto* text = node ? node->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string{};
}

bool EmergencyMeetingUI::PopupShown() const {
    const engine::Node* popup = View();
    return popup && popup->ActiveSelf();
}

void EmergencyMeetingUI::SetMessage(std::string text) {
    parts::SetText(_view, "Message", std::move(text));
}

void EmergencyMeetingUI::SetEffect(float amount) {
    _effectAmount = amount;
    // The picture knows only two states: any amount above 0 turns it grey.
    parts::SetColour(_view, "Push", amount > 0 ? kGrey : kPushColour);
}

}  // namespace vexor::meetings

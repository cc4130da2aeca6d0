/*
 * Runs the HUD: the lobby's waiting panels, the match's action buttons and the handlers behind
 * their clicks. Awake subscribes to the event bus; joins, leaves and the game start choose the
 * panel, while sensor events hand objects in reach to the ActionButtons and decide which button
 * holds the shared place on screen. Clicks go the other way, to a button's OnAction, a link
 * callback or a packet. Sensor entries and cooldowns live in the buttons, so what OnSensorOn adds
 * has to be taken back by OnSensorOff or cleared by ShowGameplayUI.
 */
#include "hud/UI.h"

#include <algorithm>
#include <cmath>

#include "core/AnalyticsKeys.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/ShareSheet.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "hud/ActionBindings.h"
#include "hud/ActionButton.h"
#include "hud/ChatActionButton.h"
#include "hud/LocalAvatar.h"
#include "hud/PopupManager.h"
#include "hud/SabotageActionButton.h"
#include "match/GameplayManager.h"
#include "match/World.h"
#include "net/router/PlatformManager.h"
#include "protocol/PacketHelper.h"

namespace vexor::hud {

namespace Names = core::EventNames;
using core::EntityType;
using match::GameplayManager;
using protocol::PacketHelper;

namespace {

// An empty Ref is skipped, so callers can switch optional parts without testing them first.
void SetShown(const engine::Ref<engine::Node>& node, bool shown) {
    if (engine::Node* n = node.Get())
        n->SetActive(shown);
}

// Switches the whole node that carries the component, so anything else on that node goes with it.
template <typename T>
void SetShown(const engine::Ref<T>& component, bool shown) {
    if (T* c = component.Get())
        c->GetNode().SetActive(shown);
}

// Lobby countdowns read whole seconds rounded up, on two digits.
std::string CountdownText(float seconds) {
    // 4.2 reads 05 and 12.0 reads 12. Update lets the time fall below zero: -0.5 still rounds up
    // to 0, and from -1 down the test below keeps the text at 00.
    const int n = static_cast<int>(std::ceil(seconds));
    if (n < 0)
        return "00";
    return n <= 9 ? "0" + std::to_string(n) : std::to_string(n);
}

// An absent button counts as having nothing in reach.
bool Has(const engine::Ref<ActionButton>& button) {
    const ActionButton* b = button.Get();
    return b && b->HasSensorData();
}

}  // namespace

std::string UI::ShareText(std::string_view playerName, std::string_view roomID,
                          std::string_view link) {
    std::string text = "Play VEXOR with ";
    text.append(playerName).append(" by clicking this link. Room Code is ").append(roomID);
    text.append(". Let's find out the Vexor together!\n").append(link);
    return text;
}

void UI::Awake() {
    Subscribe(true);
    SetShown(parts.noticeText, false);
}

// The bus was given this object as listener, so it is unsubscribed before the object goes away.
// The screen is destroyed explicitly along with it.
void UI::OnDestroy() {
    Subscribe(false);
    if (engine::Node* screen = parts.screen.Get())
        screen->Destroy();
}

// One list serves both directions, so an event added to it is also unsubscribed at destruction.
// Each entry passes its handler as a template argument, and the lambda chosen at the end turns
// that into Listen or RemoveListener.
void UI::Subscribe(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    const auto each = [&](auto&& on) {
        on.template operator()<&UI::OnPlayerJoined>(Names::PlayerJoined);
        on.template operator()<&UI::OnPlayerLeft>(Names::PlayerDisconnected);
        on.template operator()<&UI::OnGameStarted>(Names::GameStarted);
        on.template operator()<&UI::OnSensorOn>(Names::SensorTriggerOn);
        on.template operator()<&UI::OnSensorOff>(Names::SensorTriggerOff);
        on.template operator()<&UI::OnPlayerKilled>(Names::PlayerKilled);
        // Shares the kill handler, which reads the payload of both events as EventKillPlayerData.
        on.template operator()<&UI::OnPlayerKilled>(Names::PlayerEjected);
        on.template operator()<&UI::OnShareLinkReady>(Names::ShareLinkReady);
    };
    if (listen)
        each([&]<auto Method>(std::string_view name) { bus->Listen<Method>(name, this); });
    else
        each([&]<auto Method>(std::string_view name) { bus->RemoveListener<Method>(name, this); });
}

void UI::Init() {
    UpdateRoomDetails();
    SetShown(parts.customizeButton, false);
    if (engine::Text* details = parts.roomDetails.Get()) {
        details->text = net::router::PlatformManager::LowEndDevice ? "SD" : "HD";
        details->GetNode().SetActive(true);
    }
    SetShown(parts.networkStats, false);
}

// --- Lobby -------------------------------------------------------------------

void UI::SetViewBasedOnGameState(bool playerDisconnected) {
    GameplayManager* gm = GameplayManager::i();
    if (!gm)
        return;
    switch (gm->GetState()) {
        case GameplayManager::State::WaitingForPlayers:
            // Exactly one of the two flags is true here: a public room gets the initial wait
            // panel, a private one the room controls.
            ShowWaitUI(!gm->IsRoomPrivate, false, gm->IsRoomPrivate);
            break;
        case GameplayManager::State::Starting:
            ShowWaitUI(false, true, false);
            break;
        case GameplayManager::State::Playing:
            // A leaver must not rebuild the view in mid-match: ShowGameplayUI hides buttons and
            // clears sensor entries, which would lose objects the player is still standing next
            // to.
            if (!playerDisconnected)
                ShowGameplayUI(local::Vexor());
            break;
        case GameplayManager::State::Finished:
            break;
    }
}

// Callers here set one flag. If several were set, showInitial would win over showFinal, and that
// over showRoomControls; with none set, only the gameplay view is swapped for the wait view.
void UI::ShowWaitUI(bool showInitial, bool showFinal, bool showRoomControls) {
    GameplayManager* gm = GameplayManager::i();
    if (!gm)
        return;
    SetShown(parts.waitUI, true);
    SetShown(parts.gameplayUI, false);
    if (showInitial || showFinal) {
        SetShown(parts.initialWait, showInitial);
        // At least one of the two flags is set in this block, so not initial means final.
        SetShown(parts.finalWait, !showInitial);
        SetShown(parts.roomControlCanvas, false);
        SetShown(parts.privateRoomLabel, false);
    }
    const match::GameSettingsPOD& settings = gm->GetGameDetails();
    if (showInitial) {
        // Sets the number alone; the label that Update writes to is looked up in the final wait
        // branch.
        _timeInSeconds = settings.IdealWaitTimeInSeconds;
    } else if (showFinal) {
        // If the panel or its WaitTime child is missing, the label becomes null and Update stops
        // counting.
        engine::Node* wait = parts.finalWait.Get();
        engine::Node* label = wait ? wait->FindChild("WaitTime") : nullptr;
        _waitTimeLabel = label ? label->GetComponent<engine::Text>() : nullptr;
        _timeInSeconds = gm->IsRoomPrivate ? settings.PrivateRoomStartTimeInSeconds
                                           : settings.StartTimeInSeconds;
        if (engine::Text* text = _waitTimeLabel.Get())
            text->text = CountdownText(_timeInSeconds);
    } else if (showRoomControls) {
        SetShown(parts.initialWait, false);
        SetShown(parts.finalWait, false);
        SetShown(parts.roomControlCanvas, true);
        SetShown(parts.invitePopup, true);
        SetShown(parts.privateRoomLabel, true);
        // The host alone gets the controls. Joins and leaves in a waiting private room come back
        // through here, so the start button follows the player count in both directions.
        SetShown(parts.roomControls, gm->IsHost);
        if (engine::Button* start = parts.startButton.Get())
            start->interactable = gm->isMinPlayerReached();
    }
}

// Counts only while a label is known. Running out changes nothing but the text, which stays at 00;
// the match view comes with the GameStarted event.
void UI::Update() {
    engine::Text* label = _waitTimeLabel.Get();
    if (!label)
        return;
    _timeInSeconds -= GetEngine().DeltaTime();
    label->text = CountdownText(_timeInSeconds);
}

// Moves the screen from the private room's controls to a public panel at once: the final wait if
// enough players are in, otherwise the initial one.
void UI::ToggleRoomType() {
    SetShown(parts.roomControlCanvas, false);
    GameplayManager* gm = GameplayManager::i();
    if (gm && gm->isMinPlayerReached())
        ShowWaitUI(false, true, false);
    else
        ShowWaitUI(true, false, false);
}

void UI::ShowRoomControls() {
    SetShown(parts.roomControls, true);
}

void UI::UpdateRoomDetails() {
    GameplayManager* gm = GameplayManager::i();
    if (!gm)
        return;
    if (engine::Text* code = parts.roomCode.Get())
        code->text = gm->GetGameDetails().RoomID;
    WritePlayerCount();
}

// Kept apart from UpdateRoomDetails because a leaver changes the count but not the room code. Four
// players in a room for ten read "PLAYERS:    4 / 10".
void UI::WritePlayerCount() {
    GameplayManager* gm = GameplayManager::i();
    engine::Text* label = parts.playerCountLabel.Get();
    if (!gm || !label)
        return;
    label->text = "PLAYERS:    " + std::to_string(gm->GetNumPlayers()) + " / " +
                  std::to_string(gm->GetGameDetails().MaxPlayers);
}

void UI::HideWaitUI() {
    SetShown(parts.waitUI, false);
}

// --- Match -------------------------------------------------------------------

void UI::ShowGameplayUI(bool isVexor) {
    SetShown(parts.customizeButton, false);
    // The groups start out exclusive, but OnSensorOn may show the agent group to a Vexor as well.
    SetShown(parts.vexorActions, isVexor);
    SetShown(parts.agentActions, !isVexor);
    ActionButton* kill = buttons.kill.Get();
    ActionButton* vent = buttons.vent.Get();
    ActionButton* sabotage = buttons.sabotage.Get();
    ActionButton* use = buttons.use.Get();
    if (kill)
        kill->SetActive(isVexor);
    if (sabotage)
        sabotage->SetActive(isVexor);
    if (vent)
        vent->Hide();
    // An agent sees the use button from the start, but unlit: the entries are cleared below, and
    // OnSensorOn enables it once something is in reach.
    if (use) {
        use->SetActive(!isVexor);
        use->Disable();
    }
    // Hidden just for a living player in a world. The dead keep their chat, and OnPlayerKilled
    // brings it back for a player who dies later.
    if (ChatActionButton* chat = buttons.chat.Get(); chat && match::World::i() && local::Alive())
        chat->Hide();
    for (const auto& hidden : {buttons.camera, buttons.report, buttons.emergency, buttons.radar})
        if (ActionButton* b = hidden.Get())
            b->Hide();
    if (ActionButton* map = buttons.map.Get())
        map->Show();
    // Leftover entries would keep HasSensorData true, and the next EnablePrimaryActions would
    // light a button with nothing near it.
    for (const auto& cleared :
         {buttons.kill, buttons.vent, buttons.use, buttons.report, buttons.emergency})
        if (ActionButton* b = cleared.Get())
            b->ClearSensorData();
    // Nobody is in reach any more: a running kill cooldown must not end lit.
    if (ActionButton* kill = buttons.kill.Get())
        kill->EnableAfterCooldown(false);
    SetShown(parts.gameplayUI, true);
    SetShown(parts.waitUI, false);
    SetShown(parts.roomControlCanvas, false);
}

void UI::HideGameplayUI() {
    SetShown(parts.gameplayUI, false);
}

// Turns off the same six buttons that EnablePrimaryActions handles. No earlier state is saved,
// since that method works it out again from sensor entries and cooldowns. Camera, radar, chat and
// map are not touched.
void UI::DisablePrimaryActions() {
    for (const auto& button :
         {buttons.kill, buttons.vent, buttons.report, buttons.emergency, buttons.use})
        if (ActionButton* b = button.Get())
            b->Disable();
    if (ActionButton* sabotage = buttons.sabotage.Get())
        sabotage->Disable();
}

void UI::EnablePrimaryActions() {
    if (ActionButton* kill = buttons.kill.Get()) {
        // During a cooldown the button is only marked, as enabling it now would cut the wait
        // short. Passing the sensor state also removes an old mark when nobody is in reach.
        if (kill->IsCooldownActive())
            kill->EnableAfterCooldown(kill->HasSensorData());
        else
            kill->SetEnabled(kill->HasSensorData());
    }
    // Sabotage needs no target, so unlike the kill button it is enabled or marked whatever is in
    // reach.
    if (ActionButton* sabotage = buttons.sabotage.Get()) {
        if (sabotage->IsCooldownActive())
            sabotage->EnableAfterCooldown(true);
        else
            sabotage->Enable();
    }
    for (const auto& button : {buttons.report, buttons.emergency, buttons.vent, buttons.use})
        if (ActionButton* b = button.Get())
            b->SetEnabled(b->HasSensorData());
}

// After a meeting the wait is the meeting's own cooldown instead of the normal kill time: with 10
// and 25 configured, true starts 10 and false 25.
void UI::ActivateKillCooldown(bool postEmergency) {
    GameplayManager* gm = GameplayManager::i();
    ActionButton* kill = buttons.kill.Get();
    if (!gm || !kill)
        return;
    const auto& settings = gm->GetGameDetails();
    kill->ActivateCooldown(postEmergency ? settings.EmergencyMeetingVexorActionCooldown
                                         : settings.KillCooldownTime);
}

void UI::PauseKillCooldown() {
    if (ActionButton* kill = buttons.kill.Get())
        kill->PauseCooldown();
}

void UI::UnpauseKillCooldown() {
    if (ActionButton* kill = buttons.kill.Get())
        kill->UnpauseCooldown();
}

void UI::SetPrimaryActionsEnabled(bool enabled) {
    enabled ? EnablePrimaryActions() : DisablePrimaryActions();
}

void UI::StartKillCooldown(float seconds) {
    if (ActionButton* kill = buttons.kill.Get())
        kill->ActivateCooldown(seconds);
}

// A pause kept from an idle cooldown would hold the next one.
void UI::SetKillCooldownPaused(bool paused) {
    if (!IsKillCooldownActive())
        return;
    paused ? PauseKillCooldown() : UnpauseKillCooldown();
}

void UI::DisableKillButton() {
    if (ActionButton* kill = buttons.kill.Get())
        kill->Disable();
}

void UI::EnableVentButton() {
    if (ActionButton* vent = buttons.vent.Get())
        vent->Enable();
}

void UI::ShowVentButtonNormal() {
    if (ActionButton* vent = buttons.vent.Get())
        vent->SetAltModeActive(false);
}

void UI::EnableSabotageButtonUnlessCooling() {
    if (ActionButton* sabotage = buttons.sabotage.Get(); sabotage && !sabotage->IsCooldownActive())
        sabotage->Enable();
}

// Takes away report and emergency too, which agents also get from OnSensorOn. The sabotage button
// is not among them.
void UI::HideVexorButtons() {
    for (const auto& button : {buttons.kill, buttons.vent, buttons.report, buttons.emergency})
        if (ActionButton* b = button.Get())
            b->Hide();
}

// An absent kill button counts as not cooling, which makes SetKillCooldownPaused do nothing.
bool UI::IsKillCooldownActive() const {
    const ActionButton* kill = buttons.kill.Get();
    return kill && kill->IsCooldownActive();
}

// An earlier notice's wait may hide a later notice early.
void UI::ShowNotice(std::string_view text, float timeoutSeconds) {
    engine::Text* notice = parts.noticeText.Get();
    if (!notice)
        return;
    notice->text = std::string(text);
    notice->GetNode().SetActive(true);
    // Captures a copy of the Ref instead of the raw pointer, so a notice destroyed during the wait
    // is skipped by SetShown.
    Invoke(timeoutSeconds, [notice = parts.noticeText] { SetShown(notice, false); });
}

void UI::NotifyLobbyChat(bool notify) {
    if (ChatActionButton* chat = buttons.chat.Get())
        chat->SetNotification(notify);
}

// In modes other than CurrentPlayerOnly the kill cooldown stands still while the map is open. The
// map has to be closed with such a mode as well: closing with CurrentPlayerOnly returns before the
// cooldown is set running again.
void UI::ToggleWorldMap(bool activeState, MapMode viewMode) {
    if (links.showWorldMap)
        links.showWorldMap(activeState, viewMode);
    if (viewMode == MapMode::CurrentPlayerOnly)
        return;
    activeState ? PauseKillCooldown() : UnpauseKillCooldown();
}

void UI::ReleaseAdmin() {
    PacketHelper::SendSensorsRelease();
}

void UI::ReleaseCamera() {
    PacketHelper::SendCameraRelease();
}

// The two access flags are tested independently, so both releases can go out in one call.
void UI::ReleaseConsoles() {
    if (_isCameraAccess)
        ReleaseCamera();
    if (_isSensorAccess)
        ReleaseAdmin();
}

// The kill cooldown stands still while the camera view is open, so an opening call needs a closing
// one, for which CloseCameraView is the shortcut.
void UI::ToggleSecurityCamera(bool activeState) {
    if (links.showSecurityCamera)
        links.showSecurityCamera(activeState);
    activeState ? PauseKillCooldown() : UnpauseKillCooldown();
}

void UI::CloseCameraView() {
    ToggleSecurityCamera(false);
}

void UI::ToggleWardrobe() {
    if (links.openWardrobe)
        links.openWardrobe();
    if (engine::AnalyticsSink* analytics = engine::Analytics::Sink())
        analytics->LogEvent(core::AnalyticsKeys::PlayerCustomize);
}

// The id is narrowed to eight bits, so callers must keep it within 0 to 255; 256 would turn into 0
// and name another object. The button stays enabled while it still has other entries.
void UI::RemoveDataFromUseButton(engine::Node* object, int id, EntityType entityType) {
    ActionButton* use = buttons.use.Get();
    if (!use)
        return;
    use->RemoveSensorData({static_cast<std::uint8_t>(id), entityType, object});
    if (!use->HasSensorData())
        use->Disable();
}

void UI::EnableUseButton() {
    if (ActionButton* use = buttons.use.Get(); use && use->HasSensorData())
        use->Enable();
}

void UI::DisableSabotageButton(float time) {
    ActionButton* sabotage = buttons.sabotage.Get();
    if (!sabotage || !local::Vexor())
        return;
    // The mark has to be in place by the time the cooldown ends, because
    // SabotageActionButton::DeactivateCooldown enables a marked button only.
    sabotage->EnableAfterCooldown(true);
    sabotage->ActivateCooldown(time);
    // These three share the sabotage button's place. While one of them has something in reach, the
    // sabotage button stays out of sight with its cooldown already started, and OnSensorOff brings
    // it back later.
    if (Has(buttons.emergency) || Has(buttons.camera) || Has(buttons.radar)) {
        sabotage->SetVisible(false);
        return;
    }
    sabotage->SetVisible(true);
    SetShown(parts.agentActions, false);
}

// Unlike the float overload, this one checks no role and starts no cooldown. An int argument would
// be ambiguous between the two, so callers must pass a real bool or float.
void UI::DisableSabotageButton(bool disable) {
    if (ActionButton* sabotage = buttons.sabotage.Get())
        sabotage->SetEnabled(!disable);
}

// --- Events ------------------------------------------------------------------

void UI::OnPlayerJoined(const core::EventDataPtr&) {
    UpdateRoomDetails();
    SetViewBasedOnGameState(false);
}

void UI::OnPlayerLeft(const core::EventDataPtr&) {
    WritePlayerCount();
    SetViewBasedOnGameState(true);
}

void UI::OnGameStarted(const core::EventDataPtr& data) {
    auto start = core::EventCast<core::EventGameStartData>(data);
    const match::GamePlayer* me = local::Player();
    GameplayManager* gm = GameplayManager::i();
    // The role is read from the event's own list of player numbers. Without a payload or a local
    // player the result is false, and the agent's view is shown.
    const bool vexor =
        start && me &&
        std::find(start->Vexors.begin(), start->Vexors.end(), me->Number) != start->Vexors.end();
    ShowGameplayUI(vexor);
    if (!vexor || !gm)
        return;
    const auto& settings = gm->GetGameDetails();
    // The wait covers the start countdown as well: a start time of 5 and an action cooldown of 10
    // give 15 seconds.
    const float cooldown = static_cast<float>(settings.StartTimeInSeconds) +
                           static_cast<float>(settings.GameStartVexorActionCooldown);
    if (ActionButton* kill = buttons.kill.Get())
        kill->ActivateCooldown(cooldown);
    if (ActionButton* sabotage = buttons.sabotage.Get()) {
        // Marked so that it comes on when the wait ends. The kill button gets no mark here, since
        // ShowGameplayUI has just cleared its targets; OnSensorOn marks it when a player comes
        // near.
        sabotage->EnableAfterCooldown(true);
        sabotage->ActivateCooldown(cooldown);
    }
}

// Reacts to the local player's own death or ejection alone, bringing back the chat button that
// ShowGameplayUI hid.
void UI::OnPlayerKilled(const core::EventDataPtr& data) {
    auto killed = core::EventCast<core::EventKillPlayerData>(data);
    const match::GamePlayer* me = local::Player();
    if (!killed || !me || killed->PlayerNumber != me->Number)
        return;
    if (ChatActionButton* chat = buttons.chat.Get())
        chat->Show();
}

void UI::OnSensorOn(const core::EventDataPtr& data) {
    auto sensed = core::EventCast<core::EventSensorTriggeredData>(data);
    if (!sensed)
        return;
    const bool vexor = local::Vexor();
    ActionButton* sabotage = buttons.sabotage.Get();
    const auto hideSabotage = [&] {
        if (vexor && sabotage)
            sabotage->SetVisible(false);
    };
    // Emergency, camera and admin take the primary button's place.
    const auto take = [&](const engine::Ref<ActionButton>& ref) {
        ActionButton* b = ref.Get();
        if (!b)
            return;
        // The entry goes in first, so the button already has its object when it is shown and
        // enabled.
        b->AddSensorData(sensed);
        b->Show();
        b->Enable();
    };
    const auto hide = [](const engine::Ref<ActionButton>& ref) {
        if (ActionButton* b = ref.Get())
            b->Hide();
    };
    const auto hideUseForAgent = [&] {
        if (!vexor)
            hide(buttons.use);
    };
    switch (sensed->type) {
        case EntityType::Player:
            if (ActionButton* kill = buttons.kill.Get()) {
                kill->AddSensorData(sensed);
                // A player coming near during the cooldown leaves a mark, and the button lights up
                // when the wait ends.
                if (kill->IsCooldownActive())
                    kill->EnableAfterCooldown(true);
                else
                    kill->Enable();
            }
            break;
        case EntityType::DeadBody:
            take(buttons.report);
            break;
        case EntityType::Vent:
            take(buttons.vent);
            break;
        case EntityType::EmergencyButton:
            take(buttons.emergency);
            // Hiding does not remove the sensor entries of these buttons, so OnSensorOff can still
            // find them and show one again.
            hide(buttons.camera);
            hide(buttons.radar);
            hideSabotage();
            hideUseForAgent();
            break;
        case EntityType::TaskObject:
            take(buttons.use);
            break;
        case EntityType::Wardrobe:
            SetShown(parts.customizeButton, true);
            break;
        case EntityType::Sabotage:
            // OnSensorOff makes the same test, so for a dead player sabotage objects change
            // nothing on the HUD.
            if (!local::Alive())
                break;
            take(buttons.use);
            // ShowGameplayUI hides the agent group from a Vexor, so it is shown for as long as the
            // sabotage object is in reach.
            if (vexor)
                SetShown(parts.agentActions, true);
            hideSabotage();
            break;
        case EntityType::Admin:
            take(buttons.radar);
            if (vexor) {
                hide(buttons.emergency);
                hide(buttons.camera);
            }
            hideSabotage();
            break;
        case EntityType::Camera:
            take(buttons.camera);
            hide(buttons.emergency);
            hide(buttons.radar);
            hideSabotage();
            hideUseForAgent();
            break;
        case EntityType::RoomEnter:
            break;
    }
}

void UI::OnSensorOff(const core::EventDataPtr& data) {
    auto sensed = core::EventCast<core::EventSensorTriggeredData>(data);
    if (!sensed)
        return;
    const bool vexor = local::Vexor();
    // Takes the object back and returns the button, or null if there is none, so each case can
    // decide how the button reacts.
    const auto drop = [&](const engine::Ref<ActionButton>& ref) -> ActionButton* {
        ActionButton* b = ref.Get();
        if (b)
            b->RemoveSensorData(*sensed);
        return b;
    };
    // The first of `order` that still has objects in reach comes back;
    // without one, the role's own button does.
    const auto showNextOf = [&](std::initializer_list<engine::Ref<ActionButton>> order) {
        // Stops at the first match so that one button gets the place. Leaving the emergency button
        // with a camera in reach shows the camera; with just an admin console it shows the radar;
        // with neither, the role's own button.
        for (const auto& ref : order) {
            if (Has(ref)) {
                ref.Get()->Show();
                return;
            }
        }
        RestoreRoleButton();
    };
    switch (sensed->type) {
        case EntityType::Player:
            if (ActionButton* kill = drop(buttons.kill)) {
                if (kill->IsCooldownActive())
                    kill->EnableAfterCooldown(false);
                else
                    kill->Disable();
            }
            break;
        case EntityType::DeadBody:
            if (ActionButton* report = drop(buttons.report))
                report->Hide();
            break;
        case EntityType::Vent:
            // Overlapping vents keep the button up until the last one is out of reach.
            if (ActionButton* vent = drop(buttons.vent); vent && !vent->HasSensorData())
                vent->Hide();
            break;
        case EntityType::EmergencyButton:
            if (ActionButton* emergency = drop(buttons.emergency))
                emergency->Hide();
            showNextOf({buttons.camera, buttons.radar});
            break;
        case EntityType::TaskObject:
            if (ActionButton* use = drop(buttons.use))
                use->Disable();
            break;
        case EntityType::Wardrobe:
            SetShown(parts.customizeButton, false);
            break;
        case EntityType::Sabotage:
            if (!local::Alive())
                break;
            if (ActionButton* use = drop(buttons.use))
                use->Disable();
            // Reverses what OnSensorOn did for a Vexor: the agent group goes and the sabotage
            // button returns.
            if (vexor) {
                SetShown(parts.agentActions, false);
                if (ActionButton* sabotage = buttons.sabotage.Get())
                    sabotage->SetVisible(true);
            }
            break;
        case EntityType::Admin:
            if (ActionButton* radar = drop(buttons.radar))
                radar->Hide();
            showNextOf({buttons.emergency, buttons.camera});
            break;
        case EntityType::Camera:
            if (ActionButton* camera = drop(buttons.camera))
                camera->Hide();
            showNextOf({buttons.emergency, buttons.radar});
            break;
        case EntityType::RoomEnter:
            break;
    }
}

// Undoes hideSabotage and hideUseForAgent from OnSensorOn once none of the buttons that took the
// place is left.
void UI::RestoreRoleButton() {
    if (local::Vexor()) {
        if (ActionButton* sabotage = buttons.sabotage.Get())
            sabotage->SetVisible(true);
    } else if (ActionButton* use = buttons.use.Get()) {
        use->Show();
    }
}

void UI::OnShareLinkReady(const core::EventDataPtr& data) {
    auto link = core::EventCast<core::EventDataString>(data);
    if (!link)
        return;
    // Kept so that later presses on the room code can share it without asking for a new one.
    ShareableLink = link->value;
    StartRoutine(StartShareIntent());
    engine::PlatformServices::Current().SetClipboardText(ShareableLink);
}

engine::Routine UI::StartShareIntent() {
    // Player and room are looked up after the wait, so the text has their values at that moment; a
    // missing one leaves its part of the text empty.
    co_await engine::EndOfFrame();
    const match::GamePlayer* me = local::Player();
    GameplayManager* gm = GameplayManager::i();
    const std::string text =
        ShareText(me ? me->Name : std::string(), gm ? gm->GetGameDetails().RoomID : std::string(),
                  ShareableLink);
    // Closes the wait popup whatever the result of sharing was. The callback captures nothing, so
    // it does not depend on this object still being there.
    engine::ShareSheet::Open(kShareTitle, text, [](bool) {
        if (PopupManager* popups = PopupManager::i())
            popups->Close(PopupManager::Popup::Wait);
    });
}

// --- Click handlers ----------------------------------------------------------

// While a meeting holds the screen the HUD beneath it takes no presses: its
// keys would otherwise act behind the meeting (open the map, report, kill).
bool UI::ActionsBlocked() const {
    // Without a world there is no meeting to respect, so presses go through.
    const match::World* world = match::World::i();
    return world && world->UIBusy();
}

void UI::OnClickKill() {
    if (ActionsBlocked())
        return;
    if (ActionButton* kill = buttons.kill.Get())
        kill->OnAction();
}

void UI::OnClickSabotage() {
    if (ActionsBlocked())
        return;
    if (ActionButton* sabotage = buttons.sabotage.Get())
        sabotage->OnAction();
}

void UI::OnClickVent() {
    if (ActionsBlocked())
        return;
    // What was sensed before the vent is used no longer counts: the report button goes and the
    // kill and use targets are dropped. This happens before OnAction, and the vent's own entries
    // are left in place for it.
    if (ActionButton* report = buttons.report.Get())
        report->Hide();
    for (const auto& cleared : {buttons.kill, buttons.use})
        if (ActionButton* b = cleared.Get())
            b->ClearSensorData();
    if (ActionButton* vent = buttons.vent.Get())
        vent->OnAction();
}

void UI::OnClickDoTask() {
    if (ActionsBlocked())
        return;
    if (ActionButton* use = buttons.use.Get())
        use->OnAction();
}

void UI::OnClickReport() {
    if (ActionsBlocked())
        return;
    if (ActionButton* report = buttons.report.Get())
        report->OnAction();
}

void UI::OnClickCamera() {
    if (ActionsBlocked())
        return;
    if (ActionButton* camera = buttons.camera.Get())
        camera->OnAction();
}

void UI::OnClickRadar() {
    if (ActionsBlocked())
        return;
    if (ActionButton* radar = buttons.radar.Get())
        radar->OnAction();
}

void UI::OnClickEmergency() {
    if (ActionsBlocked())
        return;
    if (ActionButton* emergency = buttons.emergency.Get())
        emergency->OnAction();
}

void UI::OnClickChat() {
    if (ActionsBlocked())
        return;
    if (links.openChat)
        links.openChat();
}

void UI::OnClickMap() {
    if (ActionsBlocked())
        return;
    if (ActionButton* map = buttons.map.Get())
        map->OnAction();
}

// A binding is matched by the button's node name and its label found at the path Badge/Key, so
// renaming either in the layout breaks the link. A badge without a binding is blanked, so no old
// key stays on it.
void UI::ShowBindings(std::span<const ActionBinding> bindings) {
    engine::Node* screen = parts.screen.Get();
    if (!screen)
        return;
    for (engine::Button* button : screen->GetComponentsInChildren<engine::Button>(true)) {
        engine::Node* badge = button->GetNode().Find("Badge/Key");
        engine::Text* key = badge ? badge->GetComponent<engine::Text>() : nullptr;
        if (!key)
            continue;
        const auto bound = std::find_if(bindings.begin(), bindings.end(), [&](const auto& b) {
            return b.button == button->GetNode().Name();
        });
        key->text = bound == bindings.end() ? std::string() : bound->key;
    }
}

// Not held back by ActionsBlocked, so the settings can be opened during a meeting too.
void UI::OnClickSettings() {
    if (PopupManager* popups = PopupManager::i())
        popups->Open(PopupManager::Popup::Settings);
}

// Moves to the final wait at once, without waiting for a reply. The button is switched off so a
// second press does not send the packet again; the room controls branch of ShowWaitUI sets it
// anew.
void UI::OnClickStart() {
    PacketHelper::SendGameStart();
    if (engine::Button* start = parts.startButton.Get())
        start->interactable = false;
    ShowWaitUI(false, true, false);
}

// A room that is already public is left alone, since the packet names no target type. The panels
// change before it is sent, while IsRoomPrivate is not altered here.
void UI::OnClickPublicRoomYes() {
    GameplayManager* gm = GameplayManager::i();
    if (!gm || !gm->IsRoomPrivate)
        return;
    ToggleRoomType();
    PacketHelper::SendToggleRoomType();
}

// The first press has no link yet: it asks for one and returns, and OnShareLinkReady does the
// sharing when it arrives. Later presses share the stored link directly.
void UI::OnClickRoomCode() {
    if (ShareableLink.empty()) {
        if (links.makeShareLink)
            links.makeShareLink();
        return;
    }
    StartRoutine(StartShareIntent());
    engine::PlatformServices::Current().SetClipboardText(ShareableLink);
}

}  // namespace vexor::hud

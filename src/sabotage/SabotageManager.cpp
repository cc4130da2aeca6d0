/*
 * Turns sabotage ids received from the server into door movement, light, sound and text, and keeps
 * the local Vexor's buttons in step with them. Start links catalogue entries to map buttons by
 * name, and Sabotage and FinishSabotage ignore an id that has not been linked. From there a
 * sabotage takes the door path or the critical path; the critical one is remembered in
 * _currentSabotage, which the meeting, door, ghost and repair code consult. Gradual effects run as
 * routines whose handles are kept, so that an old routine is stopped before its successor starts.
 * A solved repair panel is reported to the server, and its pointer goes away once TaskComplete
 * arrives.
 */
#include "sabotage/SabotageManager.h"

#include <algorithm>
#include <array>
#include <span>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "common/Log.h"
#include "content/Names.h"
#include "core/Constants.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/anim/Tween.h"
#include "engine/bodies/Collider2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Light2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/ShadowCaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/UI.h"
#include "match/GameplayManager.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "protocol/PacketHelper.h"
#include "sabotage/SabotageButton.h"
#include "tasks/Pointer.h"
#include "tasks/TaskManager.h"

namespace vexor::sabotage {

namespace names = content::names;
using Constants = core::Game::Constants;

namespace {

constexpr std::string_view kTag = "sabotage";
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr std::string_view kLightsMessage = "Oh no! Something’s wrong with the lights";
constexpr std::string_view kEnergyMessage = "MICROSTAR UNSTABLE! FIX IN";
constexpr std::string_view kControlMessage = "Agent ID Error! Uploading Backup In";
constexpr std::string_view kLightsLine = "Electrical: Switch On The Power";
constexpr std::string_view kEnergyLine = "Coolant & Energy: Increase Liquid Flow";

match::PlayerController* LocalPlayer() {
    match::World* world = match::World::i();
    return world ? world->CurrentPlayer() : nullptr;
}

bool LocalVexor() {
    const match::PlayerController* player = LocalPlayer();
    return player && player->IsVexor();
}

// Not the opposite of LocalVexor: both are false while there is no local player, and a dead crew
// member gives false here too.
bool LocalCrewAlive() {
    const match::PlayerController* player = LocalPlayer();
    return player && !player->IsVexor() && player->IsAlive();
}

// Without a gameplay manager the caller gets default-constructed settings, so callers read fields
// without a null check.
match::GameSettingsPOD Settings() {
    const auto* gm = match::GameplayManager::i();
    return gm ? gm->GetGameDetails() : match::GameSettingsPOD{};
}

hud::UI* Hud() {
    match::World* world = match::World::i();
    return world ? dynamic_cast<hud::UI*>(world->GetGameUI()) : nullptr;
}

// The lights are looked up on each call, so a routine that dims them over many steps holds no
// light pointers across its waits.
std::vector<engine::Light2D*> VisionLights() {
    match::World* world = match::World::i();
    engine::Node* light = world ? world->References().characterLight.Get() : nullptr;
    return light ? light->GetComponentsInChildren<engine::Light2D>(true)
                 : std::vector<engine::Light2D*>{};
}

// The result is 0 without a sound manager, the same value _energySoundIndex uses for "nothing to
// stop".
int PlayEffect(std::string_view clip, bool looping) {
    auto* sounds = audio::SoundManager::i();
    return sounds ? sounds->PlayEffect(clip, looping, SabotageManager::kVolume) : 0;
}

void SetShown(const engine::Ref<engine::Text>& text, bool shown) {
    if (engine::Text* t = text.Get())
        t->GetNode().SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
    if (engine::Text* t = text.Get())
        t->text = std::move(value);
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything. A player who
// has no controller in the world is skipped.
void ForEachPlayer(void (*apply)(match::PlayerController&, const match::GamePlayer&)) {
    const auto* gm = match::GameplayManager::i();
    match::World* world = match::World::i();
    if (!gm || !world)
        return;
    for (const match::GamePlayer& player : gm->GetPlayers())
        if (match::PlayerController* avatar = world->GetPlayerController(player.Number))
            apply(*avatar, player);
}

}  // namespace

SabotageManager::SabotageManager(content::SabotagesCatalog catalog, Parts parts)
    : _catalog(std::move(catalog)), _parts(std::move(parts)) {}

void SabotageManager::Awake() {
    s_Instance = this;
    for (const content::ContentError& dropped : _catalog.Dropped())
        Log::Warning(kTag, "sabotage dropped from the catalogue: ", dropped.ToString());
    // Hides the grey overlay as well, since an amount of 0 switches its node off.
    SetEffectAmount(0);
    Subscribe(true);
    // A door set's active flag doubles as its "closed" mark: OpenDoors returns at once for an
    // inactive set, so the sets have to start inactive.
    if (engine::Node* doors = _parts.doors.Get())
        for (std::size_t i = 0; i < doors->ChildCount(); ++i)
            doors->Child(i)->SetActive(false);
    if (engine::Image* red = _parts.redEffect.Get())
        red->GetNode().SetActive(false);
    SetShown(_parts.gameEnds, false);
    SetShown(_parts.gameEndsTime, false);
    for (const auto& pointer : _parts.pointers)
        if (tasks::Pointer* p = pointer.Get())
            p->GetNode().SetActive(false);
}

void SabotageManager::Start() {
    ActivateButtons();
    if (tasks::TaskManager* tasks = tasks::TaskManager::Instance()) {
        // The task manager keeps these callbacks and OnDestroy does not take them back, so they
        // hold a Ref and test it on each call instead of using this. Once it is empty, isCritical
        // answers false and repairSolved does nothing.
        engine::Ref<SabotageManager> self(this);
        tasks->sabotage.isCritical = [self] {
            const SabotageManager* manager = self.Get();
            return manager && manager->IsSabotage();
        };
        tasks->sabotage.repairSolved = [self](int taskId) {
            if (SabotageManager* manager = self.Get())
                manager->TaskCompleted(taskId);
        };
    }
    match::World* world = match::World::i();
    for (const auto& pointer : _parts.pointers)
        if (tasks::Pointer* p = pointer.Get(); p && world)
            p->SetCamera(world->References().mainCamera.Get());
}

void SabotageManager::Update() {
    const float delta = GetEngine().DeltaTime();
    // Goes through the map's whole button list, not just the activated ones; tick order does not
    // matter because a button counts down its own time.
    for (const auto& ref : _parts.map.buttons)
        if (SabotageButton* button = ref.Get())
            button->Tick(delta);
}

// The alarm loops, so it would play on after the manager is disabled. The index is zeroed to keep
// a later AlarmOff from stopping the same effect again. Only the sound ends here; _currentSabotage
// and _redEffectOn keep their values.
void SabotageManager::OnDisable() {
    if (_energySoundIndex != 0)
        if (auto* sounds = audio::SoundManager::i())
            sounds->StopEffect(_energySoundIndex);
    _energySoundIndex = 0;
}

void SabotageManager::OnDestroy() {
    Subscribe(false);
    // Another manager may have become the instance in its own Awake, and that one must not be
    // cleared here.
    if (s_Instance == this)
        s_Instance = nullptr;
}

// Removal has to name the same event, method and object as the registration, so a listener added
// in one branch needs its counterpart in the other.
void SabotageManager::Subscribe(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    using core::EventNames::ChatUIHidden;
    using core::EventNames::GameStarted;
    if (listen) {
        bus->Listen<&SabotageManager::OnGameStarted>(GameStarted, this);
        bus->Listen<&SabotageManager::OnMeetingClosed>(ChatUIHidden, this);
    } else {
        bus->RemoveListener<&SabotageManager::OnGameStarted>(GameStarted, this);
        bus->RemoveListener<&SabotageManager::OnMeetingClosed>(ChatUIHidden, this);
    }
}

// --- Buttons and availability ----------------------------------------------

void SabotageManager::ActivateButtons() {
    // Everything is hidden first, so a button whose node name matches no usable entry stays off
    // the map.
    for (const auto& ref : _parts.map.buttons)
        if (SabotageButton* button = ref.Get())
            button->SetActive(false);
    const std::vector<const Entry*> entries = _catalog.Usable();
    for (const auto& ref : _parts.map.buttons) {
        SabotageButton* button = ref.Get();
        if (!button)
            continue;
        // The search goes on after a match. If two entries share a name, the button ends up with
        // the id of the later one, while both ids lead to that button.
        for (const Entry* sabotage : entries) {
            if (content::Text(sabotage->Name()) != button->GetNode().Name())
                continue;
            button->SetActive(true);
            button->SetSabotageId(sabotage->ID());
            _activeSabotageButtons[sabotage->ID()] = ref;
            // These pointers come from _catalog and are kept for later lookups, so the catalogue
            // must stay in place as long as they are used.
            _activeSabotages[sabotage->ID()] = sabotage;
            // Limited sabotages alone get a counter; a missing counter is what makes UseCount
            // return -1.
            if (sabotage->LimitedTask())
                _sabotagedTimes[sabotage->ID()] = 0;
        }
    }
}

const SabotageManager::Entry* SabotageManager::Active(int id) const {
    const auto found = _activeSabotages.find(id);
    return found == _activeSabotages.end() ? nullptr : found->second;
}

SabotageButton* SabotageManager::ButtonOf(int sabotageId) const {
    const auto found = _activeSabotageButtons.find(sabotageId);
    return found == _activeSabotageButtons.end() ? nullptr : found->second.Get();
}

int SabotageManager::UseCount(int sabotageId) const {
    const auto found = _sabotagedTimes.find(sabotageId);
    return found == _sabotagedTimes.end() ? -1 : found->second;
}

// A limited sabotage used `limit` times or more stays disabled.
bool SabotageManager::Limited(const Entry& sabotage, int limit) const {
    // Limits are inclusive: with a limit of 2, a count of 1 is still free and a count of 2 is used
    // up. With a limit of 0, a limited sabotage is used up before its first run.
    const int count = UseCount(sabotage.ID());
    return sabotage.LimitedTask() && count >= limit;
}

void SabotageManager::RearmAll(float seconds) {
    // The allowance is one use per Vexor in the match. With 2 Vexors, a limited sabotage that ran
    // once is re-armed and one that ran twice is not.
    const int vexors = Settings().NumVexors;
    for (const auto& [id, ref] : _activeSabotageButtons) {
        SabotageButton* button = ref.Get();
        const Entry* sabotage = Active(id);
        if (!button || !sabotage)
            continue;
        // Runs before the limit test, so a used-up sabotage has its button disabled too and simply
        // misses the Rearm that would bring it back.
        button->Disable();
        if (!Limited(*sabotage, vexors))
            button->Rearm(seconds);
    }
}

void SabotageManager::OnGameStarted(const core::EventDataPtr&) {
    const match::GameSettingsPOD settings = Settings();
    // The event comes before the opening wait is over, so that wait is added to the cooldown: 10
    // seconds to the start and a cooldown of 15 give 25. Use counts are not consulted here.
    const float seconds =
        static_cast<float>(settings.StartTimeInSeconds + settings.GameStartVexorActionCooldown);
    for (const auto& [id, ref] : _activeSabotageButtons)
        if (SabotageButton* button = ref.Get())
            button->Rearm(seconds);
}

void SabotageManager::OnMeetingClosed(const core::EventDataPtr&) {
    if (!LocalVexor())
        return;
    hud::UI* hud = Hud();
    // During a critical sabotage the meeting starts no cooldown. The map buttons stay as
    // StartCritical left them, and FinishCritical later starts the cooldown for both the map and
    // the HUD.
    if (IsSabotage()) {
        if (hud)
            hud->DisableSabotageButton(true);
        return;
    }
    const float seconds = Settings().EmergencyMeetingVexorActionCooldown;
    RearmAll(seconds);
    if (hud)
        hud->DisableSabotageButton(seconds);
}

// --- Sabotages ---------------------------------------------------------------

void SabotageManager::Sabotage(std::uint8_t sabotageId) {
    // The lookup covers what ActivateButtons has linked, so Start must have run before the first
    // sabotage arrives. The linking does not depend on the local player's role, so crew clients
    // find their entries too.
    const Entry* sabotage = Active(sabotageId);
    if (!sabotage) {
        Log::Warning(kTag, "sabotage ", int{sabotageId}, " is not on the map; ignored");
        return;
    }
    if (content::SabotagesCatalog::IsDoor(*sabotage))
        StartDoorSabotage(*sabotage);
    else
        StartCritical(*sabotage);
}

void SabotageManager::StartDoorSabotage(const Entry& sabotage) {
    // While a critical sabotage runs every other button stays disabled.
    if (LocalVexor() && !IsSabotage()) {
        // TimeToComplete is how long the doors stay shut. The door's own button waits for that
        // plus its TimeToDisable: 10 seconds shut and 30 disabled make 40. Buttons of other doors
        // are left alone, while critical ones are held back at least until the doors open.
        const float closed = static_cast<float>(sabotage.TimeToComplete());
        if (SabotageButton* own = ButtonOf(sabotage.ID()))
            own->Rearm(static_cast<float>(sabotage.TimeToDisable()) + closed);
        const int vexors = Settings().NumVexors;
        for (const auto& [id, ref] : _activeSabotageButtons) {
            SabotageButton* button = ref.Get();
            const Entry* other = Active(id);
            if (!button || !other || content::SabotagesCatalog::IsDoor(*other))
                continue;
            if (button->IsCooldownActive()) {
                // A running cooldown is only ever lengthened. With doors shut for 10 seconds, a
                // button with 4 left goes up to 10, and one with 25 left keeps its 25.
                if (button->CurrentCooldownTime < closed) {
                    button->EnableAfterCooldown(true);
                    button->ActivateCooldown(closed);
                }
                continue;
            }
            // With 2 Vexors the limit passed below is 3, so a sabotage that ran twice is re-armed
            // after the door and one that ran three times stays disabled.
            button->Disable();
            // After a door the limit is "more than n uses".
            if (!Limited(*other, vexors + 1))
                button->Rearm(closed);
        }
    }
    // Outside the Vexor block, because the doors close for every player, also while a critical
    // sabotage is running.
    CloseDoors(content::Text(sabotage.Name()));
}

void SabotageManager::StartCritical(const Entry& sabotage) {
    // Set before anything else, since IsSabotage() reads it and the task manager's isCritical
    // callback answers from it.
    _currentSabotage = sabotage.ID();
    // Uses find because indexing would create a counter for an unlimited sabotage, and UseCount
    // would then stop returning -1 for it.
    if (auto count = _sabotagedTimes.find(sabotage.ID()); count != _sabotagedTimes.end())
        ++count->second;
    if (LocalVexor()) {
        if (hud::UI* hud = Hud())
            hud->DisableSabotageButton(true);
        // This includes the door buttons. They come back through RearmAll when FinishCritical
        // runs.
        for (const auto& ref : _parts.map.buttons)
            if (SabotageButton* button = ref.Get())
                button->Disable();
    }
    const std::string_view name = content::Text(sabotage.Name());
    if (name == names::kElectrical) {
        PlayEffect(audio::SoundClips::kElectricitySabotage, false);
        // A LightsRestore from the previous blackout may still be raising the radius and would
        // work against the new dimming.
        StopPresentSabotage();
        // The routine runs for everyone because it also writes the progress line; the argument
        // limits the dimming itself to living crew.
        _presentSabotage = StartRoutine(LightsOut(LocalCrewAlive()));
        SetText(_parts.gameEnds, std::string(kLightsMessage));
        SetShown(_parts.gameEnds, true);
        if (sabotage.NumberOfTasks() <= 0)
            return;
        // Shown briefly: from its fifth step LightsOut replaces this line with its own "Fix
        // Lights" text.
        SetSabotageLine(kLightsLine, kWhite);
    } else if (name == names::kEnergy) {
        // The index is kept because a looping effect needs it to be stopped, by AlarmOff or by
        // OnDisable.
        _energySoundIndex = PlayEffect(audio::SoundClips::kEnergyAlarm, true);
        if (engine::Image* red = _parts.redEffect.Get())
            red->GetNode().SetActive(true);
        // An earlier blink may still be inside a wait. Once the flag is true again it would carry
        // on beside the new one, so it is stopped first.
        StopRoutine(_blink);
        // Must be true before RedBlink starts, because the loop tests it on entry and would
        // otherwise end at once.
        _redEffectOn = true;
        _blink = StartRoutine(RedBlink());
        SetText(_parts.gameEnds, std::string(kEnergyMessage));
        // HideCountdown leaves an old countdown running, and two of them would write different
        // seconds into the same text.
        StopRoutine(_countdown);
        _countdown = StartRoutine(Countdown(sabotage.TimeToComplete()));
        if (sabotage.NumberOfTasks() <= 0)
            return;
        SetSabotageLine(kEnergyLine, kRed);
    } else if (name == names::kControl) {
        // Only living crew lose sight of identities; a Vexor or a ghost just sees the message and
        // the countdown.
        if (LocalCrewAlive()) {
            StopPresentSabotage();
            _presentSabotage = StartRoutine(Identity());
        }
        SetText(_parts.gameEnds, std::string(kControlMessage));
        StopRoutine(_countdown);
        _countdown = StartRoutine(Countdown(sabotage.TimeToComplete()));
        // Leaves before SetUpRepairPoints, so this sabotage gets neither task manager repair
        // points nor pointers.
        return;
    } else {
        return;
    }
    SetUpRepairPoints(sabotage);
}

void SabotageManager::SetUpRepairPoints(const Entry& sabotage) {
    tasks::TaskManager* tasks = tasks::TaskManager::Instance();
    if (!tasks)
        return;
    tasks->SetTaskUIHighlighting(false);
    std::vector<std::int8_t> ids;
    if (const auto* list = sabotage.Tasks())
        for (int id : *list)
            ids.push_back(static_cast<std::int8_t>(id));
    tasks->AssignSabotageTasks(ids);
    const std::vector<engine::Node*> objects = tasks->GetSabotageObjects();
    // Task, object and pointer are paired by position, and the shortest list decides: 2 tasks with
    // 4 pointers light up the first 2. The ids were narrowed to signed 8 bits above, so they must
    // not exceed 127.
    for (std::size_t i = 0; i < ids.size() && i < objects.size() && i < _parts.pointers.size();
         ++i) {
        if (tasks::Pointer* pointer = _parts.pointers[i].Get()) {
            pointer->GetNode().SetActive(true);
            pointer->SetTask(objects[i]);
        }
    }
}

void SabotageManager::FinishSabotage(std::uint8_t sabotageId) {
    const Entry* sabotage = Active(sabotageId);
    if (!sabotage) {
        Log::Warning(kTag, "end of sabotage ", int{sabotageId}, " that is not on the map");
        return;
    }
    if (content::SabotagesCatalog::IsDoor(*sabotage))
        OpenDoors(content::Text(sabotage->Name()));
    else
        FinishCritical(*sabotage);
}

void SabotageManager::FinishCritical(const Entry& sabotage) {
    // Cleared before the dispatch, so a listener that asks IsSabotage() during the event already
    // gets false.
    _currentSabotage = 0;
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(core::EventNames::CriticalSabotageEnded);
    if (LocalVexor()) {
        const float seconds = static_cast<float>(sabotage.TimeToDisable());
        if (hud::UI* hud = Hud())
            hud->DisableSabotageButton(seconds);
        // StartCritical has already counted this run, so a limited sabotage that just used its
        // last turn is not re-armed.
        RearmAll(seconds);
    }
    tasks::TaskManager* tasks = tasks::TaskManager::Instance();
    const std::string_view name = content::Text(sabotage.Name());
    if (name == names::kElectrical) {
        PlayEffect(audio::SoundClips::kElectricityFixed, false);
        SetText(_parts.gameEnds, "");
        SetShown(_parts.gameEnds, false);
        // Only living crew were dimmed, so only they are restored. Someone who died in the dark
        // was already given light by ResetSabotageForGhost.
        if (LocalCrewAlive()) {
            ElectricalReset();
            if (tasks)
                tasks->SetTaskUIHighlighting(true);
        }
    } else if (name == names::kEnergy) {
        if (tasks)
            tasks->SetTaskUIHighlighting(true);
        AlarmOff();
    } else if (name == names::kControl) {
        if (LocalCrewAlive())
            ControlRoomReset();
        HideCountdown();
    }
    // Matches the start, where the sabotage line is set only for sabotages that have tasks.
    if (sabotage.NumberOfTasks() > 0)
        SetSabotageLine("", kWhite);
    ClearRepairPoints();
}

void SabotageManager::ClearRepairPoints() {
    if (tasks::TaskManager* tasks = tasks::TaskManager::Instance())
        tasks->ClearSaboatgeTasks();
    // Goes over all pointers, including those TaskComplete has already switched off, so none
    // survives into the next sabotage.
    for (const auto& ref : _parts.pointers) {
        if (tasks::Pointer* pointer = ref.Get()) {
            pointer->ResetTask();
            pointer->GetNode().SetActive(false);
        }
    }
}

// This merely reports to the server; the pointer stays until TaskComplete is called. A panel
// solved after the sabotage has ended sends nothing. Both numbers travel as one byte, so they have
// to lie within 0 to 255.
void SabotageManager::TaskCompleted(int taskNumber) {
    if (_currentSabotage == 0)
        return;
    protocol::PacketHelper::SendSabotageEndTask(static_cast<std::uint8_t>(_currentSabotage),
                                                static_cast<std::uint8_t>(taskNumber));
}

void SabotageManager::TaskComplete(std::uint8_t taskId) {
    tasks::TaskManager* tasks = tasks::TaskManager::Instance();
    if (!tasks)
        return;
    // An object id of 0 means the task has no object, and nothing is changed then.
    const int objectId = tasks->getObjectId(taskId);
    if (objectId == 0)
        return;
    tasks->SabotageTaskCompleted(objectId);
    // Pointers are matched on the digits within their target's name.
    const std::string digits = std::to_string(objectId);
    // There is no break, so every enabled pointer whose target name contains the digits is
    // switched off. Object 12, for instance, matches any target with "12" in its name.
    for (const auto& ref : _parts.pointers) {
        tasks::Pointer* pointer = ref.Get();
        const engine::Node* target = pointer ? pointer->GetTask() : nullptr;
        if (!pointer || !pointer->IsEnable() || !target ||
            target->Name().find(digits) == std::string::npos)
            continue;
        pointer->ResetTask();
        pointer->GetNode().SetActive(false);
    }
}

// Lifts the effects from a crew member who has just died. It has to happen here because
// FinishCritical restores lights and identities for the living alone. _currentSabotage is left
// set: the sabotage goes on for the others, and its end still has to clear the texts and pointers.
void SabotageManager::ResetSabotageForGhost() {
    if (_currentSabotage <= 0 || LocalVexor())
        return;
    StopPresentSabotage();
    const Entry* sabotage = Active(_currentSabotage);
    const std::string_view name = sabotage ? content::Text(sabotage->Name()) : "";
    if (name == names::kElectrical) {
        ElectricalReset();
    } else if (name == names::kEnergy) {
        // The alarm sound and the countdown go on; the red goes.
        if (engine::Image* red = _parts.redEffect.Get())
            red->GetNode().SetActive(false);
        // Ends RedBlink at its next loop test; until then it recolours an image that is already
        // hidden.
        _redEffectOn = false;
    } else if (name == names::kControl) {
        ControlRoomReset();
        HideCountdown();
    }
}

void SabotageManager::ElectricalReset() {
    StopPresentSabotage();
    _presentSabotage = StartRoutine(LightsRestore());
}

void SabotageManager::ControlRoomReset() {
    // Identity has to be stopped before the names come back, or its last step would blank them
    // again. The names return at once, while the grey fades out over the routine's steps.
    StopPresentSabotage();
    _presentSabotage = StartRoutine(IdentityRestore());
    RestoreIdentities();
}

// LightsOut, LightsRestore, Identity and IdentityRestore share this one handle, so at most one of
// them runs. Call this before storing a new one, or the old routine could no longer be stopped.
void SabotageManager::StopPresentSabotage() {
    StopRoutine(_presentSabotage);
    _presentSabotage = {};
}

// --- Doors -------------------------------------------------------------------

engine::Node* SabotageManager::DoorSet(std::string_view name) const {
    // Only names in the door table reach the node search; for others the result is null, which
    // makes CloseDoors and OpenDoors do nothing.
    if (std::find(names::kDoorSabotages.begin(), names::kDoorSabotages.end(), name) ==
        names::kDoorSabotages.end())
        return nullptr;
    engine::Node* doors = _parts.doors.Get();
    return doors ? doors->FindChild(name) : nullptr;
}

// The full height is taken from the picture the first time it closes, since try_emplace keeps an
// existing entry. A picture of height 2 stores 2; opening shrinks it to 0, and the next closing
// still aims for 2. It must be read before the scale is set to 0.
void SabotageManager::CloseDoors(std::string_view name) {
    engine::Node* set = DoorSet(name);
    if (!set)
        return;
    set->SetActive(true);
    auto& tweens = engine::Tweens::Of(GetEngine());
    for (std::size_t i = 0; i < set->ChildCount(); ++i) {
        engine::Node* picture = set->Child(i)->Child(1);
        if (!picture)
            continue;
        // The door slides shut from nothing to its full height.
        const float height =
            _doorHeights.try_emplace(picture, picture->LocalScale().y).first->second;
        // An opening tween may still be shrinking this picture, and would fight the closing one
        // and later hide the set.
        tweens.Kill(*picture);
        Vec3 scale = picture->LocalScale();
        picture->SetLocalScale({scale.x, 0, scale.z});
        tweens.Scale(*picture, {scale.x, height, scale.z}, kDoorSeconds);
    }
}

// Shrinks each picture from its present height, so a door caught half shut opens from there. The
// set stays active until a tween completes, because hiding it earlier would cut the movement off.
// All tweens last kDoorSeconds, so it does not matter which one hides it.
void SabotageManager::OpenDoors(std::string_view name) {
    engine::Node* set = DoorSet(name);
    if (!set || !set->ActiveSelf())
        return;
    auto& tweens = engine::Tweens::Of(GetEngine());
    bool tweening = false;
    for (std::size_t i = 0; i < set->ChildCount(); ++i) {
        engine::Node* picture = set->Child(i)->Child(1);
        if (!picture)
            continue;
        tweens.Kill(*picture);
        const Vec3 scale = picture->LocalScale();
        tweens.Scale(*picture, {scale.x, 0, scale.z}, kDoorSeconds)
            .OnComplete([set = engine::Ref<engine::Node>(set)] {
                if (engine::Node* node = set.Get())
                    node->SetActive(false);
            });
        tweening = true;
    }
    // With no picture to move there is no completion callback, so the set is switched off
    // directly.
    if (!tweening)
        set->SetActive(false);
}

// Disables the colliders on the doors and the shadow casters on their first child, but leaves the
// nodes and pictures alone, so these doors still visibly open and close. It works on sets that are
// inactive at the time as well.
void SabotageManager::RemoveLightColliders() {
    static constexpr std::array<std::string_view, 5> kOrder = {
        "Door-Jack-Armory", "Door-Jack-Coolant", "Door-Jack-electrical", "Door-Jack-Lobby",
        "Door-Jack-Security"};
    for (std::string_view name : kOrder) {
        engine::Node* set = DoorSet(name);
        if (!set)
            continue;
        for (std::size_t i = 0; i < set->ChildCount(); ++i) {
            engine::Node* door = set->Child(i);
            for (auto* collider : door->GetComponents<engine::Collider2D>())
                collider->SetEnabled(false);
            if (engine::Node* shadow = door->Child(0))
                for (auto* caster : shadow->GetComponents<engine::ShadowCaster>())
                    caster->SetEnabled(false);
        }
    }
}

// --- Effects -----------------------------------------------------------------

void SabotageManager::AlarmOff() {
    if (_energySoundIndex != 0)
        if (auto* sounds = audio::SoundManager::i())
            sounds->StopEffect(_energySoundIndex);
    _energySoundIndex = 0;
    if (engine::Image* red = _parts.redEffect.Get())
        red->GetNode().SetActive(false);
    // RedBlink is not stopped directly; it sees the flag after finishing its current pass of two
    // waits.
    _redEffectOn = false;
    HideCountdown();
}

// Hides the texts without stopping Countdown, which goes on writing into a hidden text. It does
// not reappear, because Countdown shows the texts only at its start.
void SabotageManager::HideCountdown() {
    SetShown(_parts.gameEnds, false);
    SetShown(_parts.gameEndsTime, false);
}

void SabotageManager::RestoreIdentities() {
    ForEachPlayer([](match::PlayerController& avatar, const match::GamePlayer& player) {
        avatar.SetClearanceData(player.Name, player.ColorIndex, player.Number);
    });
}

void SabotageManager::SetLights(float radius) {
    for (engine::Light2D* light : VisionLights())
        light->radius = radius;
}

// The amount is stored even when there is no overlay, because IdentityRestore starts from it. An
// amount of 0.5 gives an alpha of 0.275, half of kGreyAlpha.
void SabotageManager::SetEffectAmount(float amount) {
    _effectAmount = amount;
    if (engine::Image* grey = _parts.greyEffect.Get()) {
        grey->SetAlpha(amount * kGreyAlpha);
        grey->GetNode().SetActive(amount > 0);
    }
}

void SabotageManager::SetSabotageLine(std::string_view text, Color colour) {
    if (tasks::TaskManager* tasks = tasks::TaskManager::Instance())
        tasks->SetSabotageText(text, colour);
}

// The map is shown and hidden whole: the renderer draws a scaled-down
// overlay at full size.
void SabotageManager::ShowSabotageMap() {
    engine::Node* map = _parts.map.root.Get();
    // An open map is left alone, so a second call does not restart the slide.
    if (!map || map->ActiveSelf())
        return;
    map->SetActive(true);
    _parts.map.frame.SlideIn();
}

void SabotageManager::HideSabotageMap() {
    if (engine::Node* map = _parts.map.root.Get())
        map->SetActive(false);
}

bool SabotageManager::IsSabotageMapShown() const {
    const engine::Node* map = _parts.map.root.Get();
    return map && map->ActiveSelf();
}

// --- Timed sequences ---------------------------------------------------------

engine::Routine SabotageManager::LightsOut(bool lightoff) {
    const float radius = Settings().CrewVisionRadius;
    // With a crew radius of 5 a step is 0.035: the radius is 3.25 after 50 steps and exactly the
    // dark radius, 1.5, after 100.
    const float step = (radius - kDarkRadius) / kSteps;
    for (int i = 1; i <= kSteps; ++i) {
        if (lightoff)
            SetLights(radius - step * static_cast<float>(i));
        // The text changes every fifth step, from 95% down to 0%. The colour index i / 33 is 0 up
        // to step 30, 1 from 35, 2 from 70 and 3 at step 100, so the colour table needs at least
        // four entries.
        if (i % 5 == 0) {
            SetSabotageLine("Fix Lights(" + std::to_string(kSteps - i) + "%)",
                            Constants::SabotageFixColorColors[static_cast<std::size_t>(i / 33)]);
        }
        co_await engine::Wait(kStepSeconds);
    }
    SetSabotageLine("Fix Lights", kRed);
}

engine::Routine SabotageManager::LightsRestore() {
    const match::PlayerController* player = LocalPlayer();
    // A dead player is given the wider ghost vision instead of the crew's, which is why
    // ResetSabotageForGhost can use the same routine.
    const float target = player && !player->IsAlive() ? match::World::kGhostVisionRadius
                                                      : Settings().CrewVisionRadius;
    const float step = (target - kDarkRadius) / kSteps;
    for (int i = 1; i <= kSteps; ++i) {
        // Counts up from the dark radius, whatever the lights show now. For a target of 5 the
        // first step sets 1.535 and the last one 5.
        SetLights(kDarkRadius + step * static_cast<float>(i));
        co_await engine::Wait(kStepSeconds);
    }
}

engine::Routine SabotageManager::Identity() {
    for (int i = 1; i <= kSteps; ++i) {
        SetEffectAmount(0.01f * static_cast<float>(i));
        // Names vanish only once the world is fully grey. If the routine is stopped before this
        // step, they were never hidden.
        if (i == kSteps) {
            ForEachPlayer([](match::PlayerController& avatar, const match::GamePlayer&) {
                avatar.SetClearanceData("", 1, 0);
            });
            if (tasks::TaskManager* tasks = tasks::TaskManager::Instance())
                tasks->SetGreyScale(1);
        }
        co_await engine::Wait(kStepSeconds);
    }
}

engine::Routine SabotageManager::IdentityRestore() {
    if (tasks::TaskManager* tasks = tasks::TaskManager::Instance())
        tasks->SetGreyScale(0);
    // Read before the loop, since SetEffectAmount overwrites it. The minimum below keeps an
    // interrupted fade from turning greyer first: from 0.3 the amount holds until step 70 and then
    // falls to 0.
    const float from = _effectAmount;
    for (int i = 1; i <= kSteps; ++i) {
        SetEffectAmount(std::min(from, 1 - 0.01f * static_cast<float>(i)));
        co_await engine::Wait(kStepSeconds);
    }
}

engine::Routine SabotageManager::RedBlink() {
    // The flag is tested once per pass, about every second, so one more pair of colour changes can
    // follow after it is cleared.
    while (_redEffectOn) {
        co_await engine::Wait(kBlinkSeconds);
        if (engine::Image* red = _parts.redEffect.Get())
            red->color = Constants::SabotageRedBLinkColor1;
        co_await engine::Wait(kBlinkSeconds);
        if (engine::Image* red = _parts.redEffect.Get())
            red->color = Constants::SabotageRedBLinkColor2;
    }
}

// For 30 seconds the text runs from 30 to 0, one number a second. With 0 it shows "0" and the
// routine ends without waiting.
engine::Routine SabotageManager::Countdown(int seconds) {
    SetShown(_parts.gameEnds, true);
    SetShown(_parts.gameEndsTime, true);
    SetText(_parts.gameEndsTime, std::to_string(seconds));
    for (int k = 1; k <= seconds; ++k) {
        co_await engine::Wait(1);
        SetText(_parts.gameEndsTime, std::to_string(seconds - k));
    }
}

}  // namespace vexor::sabotage

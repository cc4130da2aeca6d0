/*
 * Shows the station map with markers for players and, when a single avatar is tracked, for tasks.
 * Toggle stores the mode, SetPlayersBasedOnMode turns it into a set of player numbers, and
 * SetPlayers switches on the markers and remembers the avatars that PlaceMarkers then follows. The
 * number of tracked avatars also decides how often markers move and what the close control does.
 * Markers are created on demand and reused, the marker for number n being child n - 1 of its
 * parent.
 */
#include "sabotage/WorldMap.h"

#include <string>

#include "content/StationMap.h"
#include "core/Constants.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "hud/PopupFrame.h"
#include "hud/UI.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "tasks/TaskManager.h"

namespace vexor::sabotage {

namespace kit = hud::kit;
namespace events = core::EventNames;

namespace {

constexpr Color kCloseColour{0.85f, 0.18f, 0.2f, 1};
constexpr Color kPlayerColour{0.9f, 0.9f, 0.9f, 1};
constexpr Color kTaskColour{1, 0.85f, 0.2f, 1};
constexpr Vec2 kMiniMapSize{880, 480};
constexpr Vec2 kPlayerMarkerSize{30, 30};
constexpr Vec2 kTaskMarkerSize{18, 18};

// Null when there is no gameplay manager or when no player is flagged as current.
const match::GamePlayer* LocalPlayer() {
    auto* gameplay = match::GameplayManager::i();
    if (!gameplay)
        return nullptr;
    for (const match::GamePlayer& player : gameplay->GetPlayers())
        if (player.IsCurrent)
            return &player;
    return nullptr;
}

Color ColourOf(const match::GamePlayer& player) {
    const auto& colours = core::Game::Constants::CharacterColors;
    // The index wraps around the palette: with ten colours, say, index 12 picks entry 2.
    return colours[player.ColorIndex % colours.size()];
}

// The sign is checked before the cast, since a negative index would turn into a huge unsigned one.
engine::Node* ChildAt(const engine::Node* parent, int index) {
    if (!parent || index < 0 || static_cast<std::size_t>(index) >= parent->ChildCount())
        return nullptr;
    return parent->Child(static_cast<std::size_t>(index));
}

}  // namespace

WorldMap& WorldMap::Build(engine::Node& canvas, const content::StationMap& map, hud::UI& ui) {
    engine::Node& root = *canvas.CreateChild("WorldMap");
    const hud::PopupFrame frame = hud::PopupFrame::Build(root, kBodySize);
    engine::Node& body = *frame.body.Get();
    kit::Title(body, "Title", "Map", {0, kBodySize.y / 2 - 40});
    engine::Node& close =
        kit::Box(body, "Close", {kBodySize.x / 2 - 44, kBodySize.y / 2 - 44}, {56, 56});
    kit::Backdrop(close, kCloseColour).sprite = "circle";
    kit::Label(close, "Label", "X", {0, 0}, kit::kButtonSize);
    engine::Button& press = *close.AddComponent<engine::Button>();

    const StationMiniature miniature = StationMiniature::Build(body, map, {0, -30}, kMiniMapSize);
    engine::Node& tasks = *miniature.node->CreateChild("Tasks");
    // The constructor adds the "Players" node to the miniature, so the miniature's node must be
    // alive at this point.
    auto& made = *root.AddComponent<WorldMap>(miniature, tasks, ui);
    kit::Bind(press, kit::Handler(made, &WorldMap::OnClosePopup));
    root.SetActive(false);
    return made;
}

WorldMap::WorldMap(const StationMiniature& miniature, engine::Node& tasks, hud::UI& ui)
    : _Offset(miniature.offset),
      _Scale(miniature.scale),
      _markers(miniature.node.Get()->CreateChild("Players")),
      _Tasks(&tasks),
      _ui(&ui) {}

// Only the plain map toggles itself: asking twice for CurrentPlayerOnly opens and then closes it,
// while asking again for another mode refreshes the open map.
void WorldMap::Toggle(bool show, Mode mode) {
    // The map button (or its key) on the open plain map closes it.
    const bool plainAgain =
        mode == Mode::CurrentPlayerOnly && ViewMode == mode && GetNode().ActiveSelf();
    if (!show || plainAgain) {
        GetNode().SetActive(false);
        return;
    }
    // Set before the players are chosen, as SetPlayersBasedOnMode reads it.
    ViewMode = mode;
    GetNode().SetActive(true);
    // Shown afresh, also when the admin answer finds the plain map open.
    for (std::size_t k = 0; k < _Tasks->ChildCount(); ++k)
        _Tasks->Child(k)->SetActive(false);
    // Called here and not from OnEnable, so a change of mode on a map that is already open takes
    // effect too.
    SetPlayersBasedOnMode();
}

// Both events can change who counts as alive, so they share one handler. The task event is not
// taken up here but in SetPlayers, when one avatar is tracked.
void WorldMap::OnEnable() {
    if (auto* bus = core::EventManager::i()) {
        bus->Listen<&WorldMap::OnPlayerKilled>(events::PlayerKilled, this);
        bus->Listen<&WorldMap::OnPlayerKilled>(events::PlayerDisconnected, this);
    }
}

void WorldMap::OnDisable() {
    if (auto* bus = core::EventManager::i()) {
        bus->RemoveListener<&WorldMap::OnPlayerKilled>(events::PlayerKilled, this);
        // Added by SetPlayers and not by OnEnable, but removed here so that a hidden map gets no
        // task updates.
        bus->RemoveListener<&WorldMap::OnTaskUpdate>(events::TaskUpdated, this);
        bus->RemoveListener<&WorldMap::OnPlayerKilled>(events::PlayerDisconnected, this);
    }
    _playersToUpdate.clear();
}

// All takes in the dead and those who left. If player 3 of five is dead and player 4 has left,
// Alive gives 1, 2 and 5. Without a gameplay manager the set stays empty and no player marker is
// shown.
void WorldMap::SetPlayersBasedOnMode() {
    PlayerSet numbers;
    if (auto* gameplay = match::GameplayManager::i())
        for (const match::GamePlayer& player : gameplay->GetPlayers()) {
            const bool shown = ViewMode == Mode::All ||
                               (ViewMode == Mode::Alive && !player.Dead && !player.Left) ||
                               (ViewMode == Mode::CurrentPlayerOnly && player.IsCurrent);
            if (shown)
                numbers.set(player.Number);
        }
    SetPlayers(numbers);
}

void WorldMap::SetPlayers(const PlayerSet& playerNumbers) {
    // Markers outlast each call, so all are hidden first; otherwise players no longer in the set
    // would keep theirs.
    _playersToUpdate.clear();
    for (std::size_t n = 0; n < _markers->ChildCount(); ++n)
        _markers->Child(n)->SetActive(false);
    const match::World* world = match::World::i();
    const match::GamePlayer* local = LocalPlayer();
    engine::Node* localMarker = nullptr;
    // Player numbers start at 1, so bit 0 is never looked at.
    for (std::size_t n = 1; n < playerNumbers.size(); ++n) {
        const int number = static_cast<int>(n);
        match::PlayerController* avatar = world ? world->GetPlayerController(number) : nullptr;
        // A number without an avatar in the world gets no marker and is not tracked, so fewer
        // avatars may be tracked than the set has numbers.
        if (!playerNumbers.test(n) || !avatar)
            continue;
        _playersToUpdate.emplace_back(avatar);
        engine::Node& marker = EnsurePlayerMarker(number);
        marker.SetActive(true);
        // Only the local player's marker is tinted; the others are left as they are.
        if (local && local->Number == number) {
            marker.GetComponent<engine::Image>()->color = ColourOf(*local);
            localMarker = &marker;
        }
    }
    // The count of tracked avatars is tested here, not the mode.
    if (_playersToUpdate.size() == 1) {
        if (auto* bus = core::EventManager::i())
            bus->Listen<&WorldMap::OnTaskUpdate>(events::TaskUpdated, this);
        ShowTasks();
        // Child 0 is the "Inner" disc from EnsurePlayerMarker. A set `localMarker` implies that
        // `local` is not null.
        if (localMarker)
            localMarker->Child(0)->GetComponent<engine::Image>()->color = ColourOf(*local);
    }
    // Placed at once, as the next update may be a whole refresh interval away and reused markers
    // still stand where they were last.
    PlaceMarkers();
    _sinceRefresh = 0;
}

void WorldMap::OnClosePopup() {
    hud::UI* ui = _ui.Get();
    if (!ui)
        return;
    // One tracked avatar closes the map directly through the HUD; any other count, none included,
    // releases the admin view instead.
    if (_playersToUpdate.size() == 1)
        ui->ToggleWorldMap(false, Mode::CurrentPlayerOnly);
    else
        ui->ReleaseAdmin();
}

// Null for a number whose marker has not been created yet; unlike EnsurePlayerMarker, this never
// adds one.
engine::Node* WorldMap::PlayerMarker(int number) const {
    return ChildAt(_markers.Get(), number - 1);
}

engine::Node* WorldMap::TaskMarker(int objectId) const {
    return ChildAt(_Tasks.Get(), objectId - 1);
}

// With one tracked avatar the marker follows on every update. Otherwise time is summed until
// kAdminRefreshSeconds is reached, and the markers jump to the new positions in one go.
void WorldMap::Update() {
    if (_playersToUpdate.size() != 1) {
        _sinceRefresh += GetEngine().DeltaTime();
        if (_sinceRefresh < kAdminRefreshSeconds)
            return;
        _sinceRefresh = 0;
    }
    PlaceMarkers();
}

// Fills the gaps so that child n - 1 stays the marker of number n: asked for 3 on an empty parent,
// it creates Player1 to Player3 and returns the last. `number` must be at least 1, or the index
// below would wrap.
engine::Node& WorldMap::EnsurePlayerMarker(int number) {
    while (_markers->ChildCount() < static_cast<std::size_t>(number)) {
        const std::string name = "Player" + std::to_string(_markers->ChildCount() + 1);
        engine::Node& marker = kit::Box(*_markers, name, {}, kPlayerMarkerSize);
        kit::Backdrop(marker, kPlayerColour).sprite = "circle";
        engine::Node& inner = kit::Box(marker, "Inner", {}, kPlayerMarkerSize * 0.5f);
        kit::Backdrop(inner, kPlayerColour).sprite = "circle";
        // Markers made only to fill a gap must stay hidden; the caller switches on the one it
        // asked for.
        marker.SetActive(false);
    }
    return *_markers->Child(static_cast<std::size_t>(number - 1));
}

// Numbered like the player markers, so `objectId` must be at least 1 and a high id creates hidden
// markers for all the lower ones.
engine::Node& WorldMap::EnsureTaskMarker(int objectId) {
    while (_Tasks->ChildCount() < static_cast<std::size_t>(objectId)) {
        const std::string name = "Task" + std::to_string(_Tasks->ChildCount() + 1);
        engine::Node& marker = kit::Box(*_Tasks, name, {}, kTaskMarkerSize);
        kit::Backdrop(marker, kTaskColour);
        marker.SetActive(false);
    }
    return *_Tasks->Child(static_cast<std::size_t>(objectId - 1));
}

// Task markers stand still: placed when shown.
void WorldMap::ShowTasks() {
    const tasks::TaskManager* taskManager = tasks::TaskManager::Instance();
    if (!taskManager)
        return;
    for (int objectId : taskManager->GetTasksList(false)) {
        // Ids below 1 are dropped here because EnsureTaskMarker cannot index them.
        const engine::Node* object = objectId > 0 ? taskManager->GetTaskObject(objectId) : nullptr;
        if (!object)
            continue;
        engine::Node& marker = EnsureTaskMarker(objectId);
        marker.SetAnchoredPosition({_Offset.x + object->WorldPosition().x * _Scale.x,
                                    _Offset.y + object->WorldPosition().y * _Scale.y});
        marker.SetActive(true);
    }
}

// The same mapping as StationMiniature::Point, with the height ignored: offset -80 and scale 8 put
// a world x of 25 at 120.
Vec2 WorldMap::MarkerAt(Vec3 world) const {
    return {_Offset.x + world.x * _Scale.x, _Offset.y + world.y * _Scale.y};
}

void WorldMap::PlaceMarkers() {
    for (const auto& tracked : _playersToUpdate) {
        const match::PlayerController* avatar = tracked.Get();
        // An avatar that is gone is skipped, as the references do not keep it alive.
        engine::Node* marker = avatar ? PlayerMarker(avatar->Number) : nullptr;
        if (!marker)
            continue;
        marker->SetAnchoredPosition(MarkerAt(avatar->GetNode().WorldPosition()));
    }
}

// The whole set is worked out again from the player list and the event's data is not used, so the
// list must already show the change when the event arrives.
void WorldMap::OnPlayerKilled(const core::EventDataPtr&) {
    SetPlayersBasedOnMode();
}

void WorldMap::OnTaskUpdate(const core::EventDataPtr&) {
    ShowTasks();
}

}  // namespace vexor::sabotage

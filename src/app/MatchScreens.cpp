/*
 * Puts together the player's screens for a match and wires them to each other through the `links`
 * callbacks of the HUD. Build chooses between the window's screens and a bare joystick, then adds
 * the match log in both cases. For a window the HUD is built first, since the later builders hang
 * their nodes on its `parts` and fill in its `links`. The callbacks written here look up their
 * target when they are called, by a Ref or a current instance, and do nothing when it is gone.
 * What the world needs to know goes out through the scene references.
 */
#include "app/MatchScreens.h"

#include <string>
#include <string_view>

#include "common/Log.h"
#include "customization/PlayerCustomization.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualJoystick.h"
#include "frontend/ShareRoomCode.h"
#include "hud/GameStartEndUI.h"
#include "hud/GameUIPrefab.h"
#include "hud/PlayerListUI.h"
#include "hud/PopupManager.h"
#include "hud/ScreenPrefabs.h"
#include "hud/UI.h"
#include "hud/UiKit.h"
#include "match/MatchLog.h"
#include "meetings/ChatSystemUI.h"
#include "meetings/EmergencyMeetingUI.h"
#include "meetings/MeetingScreen.h"
#include "sabotage/SabotageManager.h"
#include "sabotage/SabotagePrefab.h"
#include "sabotage/SecurityCameraManager.h"
#include "sabotage/WorldMap.h"
#include "tasks/TaskManager.h"
#include "tasks/TasksPrefab.h"

namespace vexor::app {

namespace {

namespace kit = hud::kit;
using engine::Node;
using Station = MatchScreens::Station;

constexpr std::string_view kTag = "client";
constexpr float kMargin = 22;  // as the HUD's corners
constexpr float kCorner = 72;
constexpr float kListScale = 0.78f;
// The sabotage map, then the task panels, over the HUD and under the
// meeting screen.
constexpr int kSabotageMapOrder = 50;
// The camera canvas uses this order too, and it equals the sabotage map's, so these three views
// have no set order among themselves.
constexpr int kWorldMapOrder = 50;
constexpr int kTaskOverlayOrder = 100;

// Bound to the wardrobe link. The data is filled again from the match on each call and before the
// popup opens, so the popup starts from the player's present state. Without a popup manager the
// press has no effect.
void OpenWardrobe() {
    auto* popups = hud::PopupManager::i();
    if (!popups)
        return;
    const auto& data = customization::PlayerCustomization::PreAllocData();
    customization::PlayerCustomization::FillFromMatch(*data);
    popups->Open(hud::PopupManager::Popup::PlayerCustomization, data);
}

// The room's link for the share button. No link shortener is deployed: the
// link is the room's own.
void LinkShare(hud::UI& ui) {
    Node* screen = ui.parts.screen.Get();
    if (!screen)
        return;
    Node& node = *screen->CreateChild("ShareRoomCode");
    // Switched off before the component is added, so that no link is asked for until the share
    // button is used.
    node.SetActive(false);
    // Answers at once, within the call, with the link it was given. The view is copied into a
    // string, so the receiver doesn't depend on the caller's buffer.
    node.AddComponent<frontend::ShareRoomCode>()->shorten =
        [](std::string_view longLink, const frontend::ShareRoomCode::LinkDone& done) {
            done(std::string(longLink));
        };
    ui.links.makeShareLink = [live = engine::Ref<Node>(&node)] {
        if (Node* share = live.Get()) {
            // Setting an active node active again changes nothing, so from the second press on it
            // must go off first to start a new request. On the first press the node is still off
            // and this line has no effect.
            share->SetActive(false);
            share->SetActive(true);  // asks again
        }
    };
}

// Sets the links that need only the HUD. The sabotage map, world map and camera links are set by
// the builders of those views. The meeting, chat and task objects are built after this runs, so
// the callbacks must look them up when pressed and not capture them here.
void Link(hud::UI& ui) {
    LinkShare(ui);
    ui.links.openWardrobe = &OpenWardrobe;
    ui.links.showEmergencyPopup = [] {
        if (auto* panel = meetings::EmergencyMeetingUI::instance)
            panel->ShowEmergencyPopup();
    };
    ui.links.openChat = [] {
        if (auto* chat = meetings::ChatSystemUI::instance)
            chat->ShowLobbyChat();
    };
    ui.links.startTask = [](int objectId, core::EntityType kind) {
        if (auto* manager = tasks::TaskManager::Instance())
            manager->StartTask(objectId, kind);
    };
}

// The list starts closed; the button beside the menu opens and closes it.
// Both belong to the lobby's wait screens, so they go when the game starts.
void BuildPlayerList(engine::Resources& resources, hud::UI& ui) {
    Node* wait = ui.parts.waitUI.Get();
    if (!wait)
        return;
    auto made = resources.Instantiate(hud::PlayerListUI::kResourcePath, wait);
    if (!made) {
        Log::Error(kTag, "no lobby list: ", made.error());
        return;
    }
    Node& panel = *made.value();
    // Clear of the buttons along the top edge.
    panel.SetLocalScale({kListScale, kListScale, 1});
    panel.SetActive(false);
    // The offset comes to x = -44 - 108 = -152 and y = -22 - 36 = -58. A 72 unit button in the
    // corner has its middle at -58, so this one lies one button and one margin (94) further left,
    // at the same height.
    Node& button =
        kit::Box(*wait, std::string(MatchScreens::kPlayersButton),
                 {-kMargin * 2 - kCorner * 1.5f, -kMargin - kCorner / 2}, {kCorner, kCorner});
    // Both anchors lie in the top right corner, so the negative offsets above lead inwards from
    // there.
    button.Rect().anchorMin = button.Rect().anchorMax = {1, 1};
    kit::Backdrop(button, kit::kPanelColour).sprite = "circle";
    kit::Label(button, "Label", "PLAYERS", {0, 0}, kit::kSmallSize * 0.8f)
        .GetNode()
        .Rect()
        .sizeDelta = {kCorner, kit::kSmallSize * 1.6f};
    // Opening just switches the node on, while closing goes through the list's own Hide. The Ref
    // covers a press after the panel has gone.
    kit::Bind(*button.AddComponent<engine::Button>(), [live = engine::Ref<Node>(&panel)] {
        Node* node = live.Get();
        if (!node)
            return;
        if (!node->ActiveSelf())
            node->SetActive(true);
        else if (auto* list = node->GetComponent<hud::PlayerListUI>())
            list->Hide();
    });
}

// Without a window nobody steers but the scripted input: a bare stick.
engine::VirtualJoystick& BuildStick(engine::Engine& engine) {
    Node& hud = *engine.CreateNode("HUD");
    hud.AddComponent<engine::Canvas>()->sortingOrder = 10;
    Node& stick = *hud.CreateChild("Joystick");
    stick.Rect().anchorMin = stick.Rect().anchorMax = {0, 0};
    stick.Rect().anchoredPosition = {150, 150};
    stick.Rect().sizeDelta = {200, 200};
    return *stick.AddComponent<engine::VirtualJoystick>();
}

// Makes a root node, not a child of the screens, and stretches it over the full screen: the
// anchors lie in opposite corners and no size is added. `overrideSorting` goes with `order`, which
// decides what the canvas covers.
Node& FullScreenCanvas(engine::Engine& engine, std::string name, int order) {
    Node& root = *engine.CreateNode(std::move(name));
    root.Rect().anchorMin = {0, 0};
    root.Rect().anchorMax = {1, 1};
    root.Rect().sizeDelta = {0, 0};
    root.SetLayer(engine.NameToLayer("UI"));
    auto* canvas = root.AddComponent<engine::Canvas>();
    canvas->sortingOrder = order;
    canvas->overrideSorting = true;
    return root;
}

// Returns the node that takes the station's rooms, or null when the HUD has no screen or the
// catalog can't be loaded; the scene then makes a plain node for the rooms. The overlay is made
// after these checks, so that a failure leaves no empty canvas behind.
Node* BuildTaskManager(Node& screens, hud::UI& ui) {
    Node* hudCanvas = ui.parts.screen.Get();
    auto catalog = tasks::LoadTasksCatalog(std::nullopt);
    if (!hudCanvas || !catalog)
        return nullptr;
    Node& overlay = FullScreenCanvas(screens.GetEngine(), "TaskOverlay", kTaskOverlayOrder);
    return &tasks::BuildTaskManager(screens, *hudCanvas, overlay, std::move(*catalog)).GetNode();
}

// The task list takes the top left corner: the room's details go under the
// menu button.
void PlaceRoomDetails(hud::UI& ui) {
    engine::Text* details = ui.parts.roomDetails.Get();
    // The parent of the text is moved, not the text, so whatever shares that corner moves along.
    Node* corner = details ? details->GetNode().Parent() : nullptr;
    if (!corner)
        return;
    corner->Rect().anchorMin = corner->Rect().anchorMax = {1, 1};
    // This gives (-58, -124): the middle of a 72 unit corner button, and 30 units below its lower
    // edge at -94.
    corner->SetAnchoredPosition({-kMargin - kCorner / 2, -kMargin * 2 - kCorner - 8});
}

// The sabotage manager needs the station: its map, its door sets.
void BuildSabotageManager(Node& screens, hud::UI& ui, const Station& station) {
    Node* hudCanvas = ui.parts.screen.Get();
    // The catalog is loaded only when there is a map. Without either, the sabotage link and the
    // check below stay unset.
    auto catalog = station.map ? sabotage::LoadSabotagesCatalog() : std::nullopt;
    if (!hudCanvas || !catalog)
        return;
    Node& mapCanvas = FullScreenCanvas(screens.GetEngine(), "SabotageMapCanvas", kSabotageMapOrder);
    auto& manager = sabotage::BuildSabotageManager({screens, *hudCanvas, mapCanvas, station.doors},
                                                   *station.map, std::move(*catalog));
    ui.links.showSabotageMap = sabotage::ShowMapAction(manager);
    // Looks for the emergency panel under `screens`, so the meeting screens must be built before
    // this. A missing manager counts as no sabotage.
    if (auto* emergency = screens.GetComponentInChildren<meetings::EmergencyMeetingUI>(true))
        emergency->sabotageActive = [] {
            const auto* sabotages = sabotage::SabotageManager::Instance();
            return sabotages && sabotages->IsSabotage();
        };
}

// The map view draws the station's rooms; the HUD's map and admin answers
// show and hide it.
void BuildWorldMap(Node& screens, hud::UI& ui, const Station& station) {
    // Without a station map the link stays unset, so callers of `showWorldMap` have to allow for
    // an empty one.
    if (!station.map)
        return;
    Node& canvas = FullScreenCanvas(screens.GetEngine(), "WorldMapCanvas", kWorldMapOrder);
    auto& map = sabotage::WorldMap::Build(canvas, *station.map, ui);
    ui.links.showWorldMap = [live = engine::Ref<sabotage::WorldMap>(&map)](bool show,
                                                                           hud::MapMode mode) {
        if (auto* shown = live.Get())
            shown->Toggle(show, mode);
    };
}

// The camera view shows the station's camera feeds; the HUD's camera answers
// show and hide it.
void BuildSecurityCameras(Node& screens, hud::UI& ui, const Station& station) {
    if (!station.map)
        return;
    Node& canvas = FullScreenCanvas(screens.GetEngine(), "SecurityCameraCanvas", kWorldMapOrder);
    auto& view = sabotage::SecurityCameraManager::Build(canvas, *station.map, ui);
    ui.links.showSecurityCamera =
        [live = engine::Ref<sabotage::SecurityCameraManager>(&view)](bool show) {
            if (auto* shown = live.Get())
                shown->Toggle(show);
        };
}

// Builds the window's screens in an order that later steps rely on: the HUD, then the meeting
// screens and the task manager, then the sabotage manager. Returns the task manager's node, which
// may be null.
Node* BuildWindowScreens(Node& screens, match::World::SceneReferences& refs,
                         const Station& station) {
    auto* app = engine::Application::Current();
    hud::UI& ui = hud::BuildGameUI(screens);
    Link(ui);
    PlaceRoomDetails(ui);
    refs.joystick = ui.GetJoystick();
    // The player list and the start and end screen come from the application's resources. Without
    // an application both are left out and the other screens are still built.
    if (app) {
        BuildPlayerList(app->GetResources(), ui);
        if (auto made = app->GetResources().Instantiate(hud::GameStartEndUI::kResourcePath))
            refs.screens.emplace_back(made.value());
        else
            Log::Error(kTag, "no start and end screen: ", made.error());
    }
    meetings::BuildMeetingScreen(screens);
    Node* rooms = BuildTaskManager(screens, ui);
    // After the task manager: it hands the manager its repair points.
    BuildSabotageManager(screens, ui, station);
    BuildWorldMap(screens, ui, station);
    BuildSecurityCameras(screens, ui, station);
    return rooms;
}

}  // namespace

void MatchScreens::RegisterPrefabs(engine::Application& app) {
    hud::RegisterScreenPrefabs(app.GetResources());
    customization::PlayerCustomization::RegisterPrefab(app.GetResources());
    tasks::RegisterTaskPanels(app.GetResources());
}

Node* MatchScreens::Build(Node& screens, match::World::SceneReferences& refs, Kind kind,
                          const Station& station) {
    Node* rooms = nullptr;
    if (kind == Kind::Window)
        rooms = BuildWindowScreens(screens, refs, station);
    else
        refs.joystick = &BuildStick(screens.GetEngine());
    screens.AddComponent<match::MatchLog>();
    if (const Node* world = screens.Parent())
        match::MatchLog::AddStandIns(screens, *world, refs.screens);
    return rooms;
}

}  // namespace vexor::app

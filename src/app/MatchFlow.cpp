/*
 * Takes a run from the loaded profile through one requested match to an exit code. The constructor
 * registers the prefabs and scenes, installs the adapters the match and the transport use, and
 * listens on the event bus; a hook at the start of each frame does the checks no event announces.
 * The request goes out once the profile and the level loader are both there, the room's answer
 * loads the game scene, and the match's end or a failure leads to Finish. When the menu is in
 * charge, the handlers for links, room answers and failures return early and leave the work to it.
 */
#include "app/MatchFlow.h"

#include "app/ClientMatchSession.h"
#include "app/StationScene.h"
#include "app/TransportMatchGateway.h"
#include "app/TransportPopupsAdapter.h"

#include "common/Log.h"
#include "content/StationContent.h"
#include "core/Constants.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "frontend/ErrorPopup.h"
#include "frontend/InviteCode.h"
#include "frontend/LevelLoader.h"
#include "frontend/MainMenuUI.h"
#include "frontend/UserManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "match/AvatarPrefab.h"
#include "match/MatchLog.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "net/game/UDPManager.h"

namespace vexor::app {

namespace Names = core::EventNames;
using net::game::UDPManager;

namespace {
constexpr std::string_view kTag = "client";
}  // namespace

MatchFlow::MatchFlow(engine::Application& app, PlayRequest request, MatchScreens::Kind screens)
    : _app(app), _request(std::move(request)), _screens(screens) {
    LoadStation();
    MatchScreens::RegisterPrefabs(_app);
    RegisterScenes();
    match::MatchSession::SetCurrent(std::make_unique<ClientMatchSession>());
    UDPManager::SetMatchGateway(std::make_unique<TransportMatchGateway>());
    // The loader is looked up when the callback runs, because the main menu scene creates it and
    // there is none yet at this point.
    UDPManager::SetPopups(std::make_unique<TransportPopupsAdapter>([] {
        if (auto* loader = frontend::LevelLoader::i())
            loader->Cancel();
    }));
    Subscribe(true);
    // AskForMatch is repeated here because the profile may load before the level loader exists,
    // and no event tells when the loader appears.
    _watch = _app.GetEngine().AddHook(engine::FramePhase::BeginFrame, [this] {
        WatchPopups();
        LeaveEndScreen();
        AskForMatch();
    });
}

MatchFlow::~MatchFlow() {
    // The listeners and the hook hold a plain pointer to this object, so both have to go before it
    // does.
    Subscribe(false);
    _app.GetEngine().RemoveHook(_watch);
    UDPManager::SetMatchGateway(nullptr);
    UDPManager::SetPopups(nullptr);
    match::MatchSession::SetCurrent(nullptr);
}

void MatchFlow::Subscribe(bool listen) {
    // The bus must exist before the flow is constructed; without it no event handler is attached
    // and only the frame hook works.
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    if (listen) {
        bus->Listen<&MatchFlow::OnGameLoaded>(Names::GameLoaded, this);
        bus->Listen<&MatchFlow::OnStartGameLoad>(Names::StartGameLoad, this);
        bus->Listen<&MatchFlow::OnJoinFailed>(Names::RoomJoinFailed, this);
        bus->Listen<&MatchFlow::OnFindRoomFailed>(Names::FindRoomFailed, this);
        bus->Listen<&MatchFlow::OnGameStarted>(Names::GameStarted, this);
        bus->Listen<&MatchFlow::OnDeepLink>(Names::DeepLinkReceived, this);
    } else {
        // Has to mirror the list above: a listener added there but not removed here would be
        // called on a destroyed object.
        bus->RemoveListener<&MatchFlow::OnGameLoaded>(Names::GameLoaded, this);
        bus->RemoveListener<&MatchFlow::OnStartGameLoad>(Names::StartGameLoad, this);
        bus->RemoveListener<&MatchFlow::OnJoinFailed>(Names::RoomJoinFailed, this);
        bus->RemoveListener<&MatchFlow::OnFindRoomFailed>(Names::FindRoomFailed, this);
        bus->RemoveListener<&MatchFlow::OnGameStarted>(Names::GameStarted, this);
        bus->RemoveListener<&MatchFlow::OnDeepLink>(Names::DeepLinkReceived, this);
    }
}

void MatchFlow::LoadStation() {
    const auto root = content::FindDataRoot();
    if (!root) {
        Log::Error(kTag, "no data folder: the game scene has no station");
        return;
    }
    Log::Info(kTag, "content from ", root->string());
    auto map =
        content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
    auto clips = match::AvatarPrefab::LoadClips(*root);
    // Both parts are checked before either is stored, so a station is never kept without its
    // avatar clips. After a failure _station stays empty and BuildGameScene falls back to the
    // screens alone.
    if (!map || !clips) {
        Log::Error(
            kTag, "the game scene has no station: ", !map ? map.error().ToString() : clips.error());
        return;
    }
    // Stored first, because the avatar registration on the next line reads from the stored
    // station.
    _station.emplace(std::move(map.value()));
    match::AvatarPrefab::Register(_app, _station->avatar, std::move(clips.value()));
}

void MatchFlow::RegisterScenes() {
    auto& scenes = _app.Scenes();
    scenes.Register(std::string(kMainMenuScene), [this](engine::Engine& engine) {
        hud::CreatePopupLayer(engine);
        frontend::LevelLoader::Create(engine);
        // Back from a room in a window, whether it ended or was lost, the
        // player carries on from the menu.
        if (_entered && _screens == MatchScreens::Kind::Window) {
            // Kind None keeps AskForMatch from sending anything more, and the menu flag stops
            // later failures from ending the flow.
            _request.kind = PlayRequest::Kind::None;
            _request.menu = true;
        }
        if (_request.menu)
            frontend::MainMenuUI::Build(engine);
        // The end screen's tap leads back here: the match is over.
        if (_entered)
            Finish(0);
    });
    scenes.Register(std::string(kGameScene),
                    [this](engine::Engine& engine) { BuildGameScene(engine); });
}

// Without a station the world has only its screens. The match log's end
// screen (without a window) ends the flow once it printed the result.
void MatchFlow::BuildGameScene(engine::Engine& engine) {
    hud::CreatePopupLayer(engine);
    // Tells the main menu scene's builder that its next run is a return from a room and not the
    // first start.
    _entered = true;
    match::World* world = nullptr;
    if (_station) {
        world = &StationScene::Build(_app, *_station, _screens);
    } else {
        engine::Node* node = engine.CreateNode("World");
        match::World::SceneReferences refs;
        MatchScreens::Build(*node->CreateChild("Screens"), refs, _screens);
        world = node->AddComponent<match::World>(std::move(refs));
    }
    if (auto* end = world->GetNode().GetComponentInChildren<match::LogStartEndScreen>(true))
        end->onFinished = [this](const core::EventGameEndData&) { Finish(0); };
    // Null when the end screen is of another type, such as the log's; LeaveEndScreen then does
    // nothing.
    _endScreen = dynamic_cast<hud::GameStartEndUI*>(world->GetGameStartEndUI());
}

// A window told to quit after the game takes the end screen's tap itself
// once the result is shown in full: the match is played to its very end.
void MatchFlow::LeaveEndScreen() {
    hud::GameStartEndUI* screen = _endScreen.Get();
    // Acts only with --exit-after-game, and only once the game-end view is up and its animation
    // has run out.
    if (!_request.exitAfterGame || _finished || _leavingEndScreen || !screen ||
        hud::GameStartEndUI::UIMainView != hud::GameStartEndUI::MainView::GameEnd ||
        !screen->GameEndAnimationEnded())
        return;
    // Set before the tap so that later frames do not tap again. _finished cannot serve for this,
    // since it is set only when the main menu scene is built.
    _leavingEndScreen = true;
    screen->OnClickGameEndScreen();
}

// The world leaves the lobby; the wardrobe closes with it.
void MatchFlow::OnGameStarted(const core::EventDataPtr&) {
    if (auto* popups = hud::PopupManager::i())
        popups->Close(hud::PopupManager::Popup::PlayerCustomization);
}

void MatchFlow::OnGameLoaded(const core::EventDataPtr&) {
    // Remembered because the request may have to wait for the level loader; the frame hook then
    // sends it.
    _profileLoaded = true;
    AskForMatch();
}

// The room's answer loads the game scene through the main menu's loader, so
// a fast answer must not come before that scene exists: the profile may load
// first.
void MatchFlow::AskForMatch() {
    auto* user = frontend::UserManager::i();
    // Nothing is marked as asked until all conditions hold, so an early call costs nothing and a
    // later one tries again. Once _asked is set it stays set, which limits the flow to one
    // request.
    if (!user || !_profileLoaded || _asked || _request.kind == PlayRequest::Kind::None ||
        !frontend::LevelLoader::i())
        return;
    _asked = true;
    const auto english = core::Game::Constants::ChatLanguage::English;
    switch (_request.kind) {
        case PlayRequest::Kind::Public:
            Log::Info(kTag, "asking for a public match");
            // The second argument separates the two kinds: false here for a public match, true
            // below for a private room.
            user->StartNewGame(_request.vexors, false, english);
            break;
        case PlayRequest::Kind::Private:
            Log::Info(kTag, "creating a private room");
            user->StartNewGame(_request.vexors, true, english);
            break;
        case PlayRequest::Kind::Join:
            Log::Info(kTag, "joining room ", _request.roomCode);
            user->FindRoom(_request.roomCode);
            break;
        case PlayRequest::Kind::None:
            break;
    }
}

// Without the menu a link is the request a client launched with nothing
// asked for takes; one asked for already stays.
void MatchFlow::OnDeepLink(const core::EventDataPtr& data) {
    if (_request.menu)
        return;
    auto link = core::EventCast<core::EventDataString>(data);
    // An event without a string payload is treated as an empty code.
    const std::string code = frontend::InviteCode::Normalise(link ? link->value : std::string());
    if (_request.kind != PlayRequest::Kind::None) {
        Log::Warning(kTag, "already playing as asked; the invite to room \"", code,
                     "\" is ignored");
        return;
    }
    // A refused code leaves the kind at None, so a later link can still be taken.
    if (!frontend::InviteCode::HasValidLength(code))
        return frontend::ShowErrorPopup("error", "Invite code is invalid!");
    _request.kind = PlayRequest::Kind::Join;
    _request.roomCode = code;
    // Sends the request now if the profile and the loader are ready; otherwise the frame hook does
    // it later.
    AskForMatch();
}

void MatchFlow::OnStartGameLoad(const core::EventDataPtr& data) {
    // The menu loads the scene itself.
    if (_request.menu)
        return;
    auto room = core::EventCast<core::EventDataString>(data);
    Log::Info(kTag, "room ", room ? room->value : std::string("?"),
              " assigned; loading the game scene");
    auto* loader = frontend::LevelLoader::i();
    // A missing loader and a refused load take the same way out: the reason is logged and the flow
    // ends with exit code 1.
    if (Status loading = loader ? loader->Load(kGameScene) : Status::Fail("no level loader");
        !loading) {
        Log::Error(kTag, loading.error());
        return Finish(1);
    }
}

// Without menus nobody reads a popup: one that reports a failure ends the
// flow, its text in the log.
void MatchFlow::WatchPopups() {
    auto* popups = hud::PopupManager::i();
    if (_request.menu || _finished || !popups || !popups->IsOpen(hud::PopupManager::Popup::Generic))
        return;
    auto* popup =
        dynamic_cast<hud::GenericPopup*>(popups->GetPopup(hud::PopupManager::Popup::Generic));
    const auto* data = popup ? popup->CurrentData() : nullptr;
    // Questions and update notices do not count as failures and leave the flow running; any other
    // type of generic popup ends it.
    if (!data || data->Type == hud::GenericPopupType::YesNo ||
        data->Type == hud::GenericPopupType::Update ||
        data->Type == hud::GenericPopupType::NewUpdate)
        return;
    const hud::GenericPopup::Texts texts = hud::GenericPopup::TextsOf(*data);
    Log::Error(kTag, "popup: ", texts.header, ": ", texts.message);
    // The popup stays open, but _finished keeps the following frames from logging it again.
    Finish(1);
}

void MatchFlow::OnJoinFailed(const core::EventDataPtr& data) {
    // With the menu in charge a failed join does not end the flow, and the player can choose
    // again.
    if (_request.menu)
        return;
    auto message = core::EventCast<core::EventDataString>(data);
    Log::Error(kTag, "joining the room failed: ", message ? message->value : std::string());
    Finish(1);
}

void MatchFlow::OnFindRoomFailed(const core::EventDataPtr&) {
    if (_request.menu)
        return;
    Log::Error(kTag, "the room could not be found");
    Finish(1);
}

void MatchFlow::Finish(int exitCode) {
    // The first outcome wins. If a failure popup ended the flow with 1, the Finish(0) from a later
    // return to the main menu changes nothing.
    if (_finished)
        return;
    _finished = true;
    _exitCode = exitCode;
    // Otherwise only the exit code is recorded and the client keeps running.
    if (_request.exitAfterGame)
        engine::PlatformServices::Current().RequestQuit();
}

}  // namespace vexor::app

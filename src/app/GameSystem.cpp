#include "app/GameSystem.h"

#include <cstdint>

#include "app/AssetManager.h"
#include "app/InitFonts.h"
#include "app/MatchFlow.h"
#include "audio/SoundManager.h"
#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/MainThreadQueue.h"
#include "core/UpdateManager.h"
#include "customization/CustomizationManager.h"
#include "engine/platform/DeepLinkService.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "frontend/UserManager.h"
#include "hud/PopupManager.h"
#include "net/router/Network.h"
#include "net/router/PlatformManager.h"

namespace vexor::app {

namespace {

constexpr std::string_view kTag = "client";
// The application whose boot completed; 0: none yet.
std::uint64_t s_InitializedIn = 0;

}  // namespace

bool GameSystem::Initialized() {
    return s_InitializedIn != 0 && s_InitializedIn == engine::Application::Generation();
}

// The window draws without vertical sync and keeps the screen awake (SDL
// holds the screensaver off while it is open).
void GameSystem::Awake() {
    if (Initialized())
        return;
    _woke = true;
    MainThread = std::this_thread::get_id();
    GetEngine().SetTargetFrameRate(
        engine::Settings::Current().GetIntOf(kFpsKey, kDefaultFps, {kDefaultFps, 60}));
    GetNode().MarkSurvivesSceneChange();
    core::MainThreadQueue::initMainThreadQueue(false);
    engine::PlatformServices::SetLowMemoryHandler(&GameSystem::OnLowMemory);
    if (_links)
        _links->SetHandler([this](const engine::DeepLink& link) { OnDynamicLink(link); });
}

void GameSystem::Boot() {
    if (Initialized() || !_woke)
        return;
    core::EventManager::Make();
    net::router::PlatformManager::Make();
    frontend::UserManager::Make();
    net::router::Network::Connect();
    audio::SoundManager::Make();
    hud::PopupManager::Make();
    customization::CustomizationManager::Make();
    core::UpdateManager::Make();
    AssetManager::Make();
    s_InitializedIn = engine::Application::Generation();
    InitFonts();
}

// A held link goes before newer ones.
void GameSystem::Update() {
    if (!_woke)
        return;
    if (_heldCode && MenuCanAct()) {
        const std::string code = std::move(*_heldCode);
        _heldCode.reset();
        if (auto* events = core::EventManager::i())
            events->Dispatch(core::EventNames::DeepLinkReceived, code);
    }
    if (_links)
        _links->Poll();
}

void GameSystem::OnDestroy() {
    if (!_woke)
        return;
    engine::PlatformServices::SetLowMemoryHandler({});
    if (_links)
        _links->SetHandler({});
}

// The menu scene is up and no scene load (the game's) is under way.
bool GameSystem::MenuCanAct() {
    auto* app = engine::Application::Current();
    return app && app->Scenes().ActiveScene() == MatchFlow::kMainMenuScene &&
           !app->Scenes().Loading();
}

void GameSystem::OnLowMemory() {
    Log::Warning(kTag, "memory runs short: unused assets unloaded");
    engine::PlatformServices::Current().UnloadUnusedAssets();
}

// The code is the link's last path piece (DeepLink), empty when malformed:
// the menu then says the code is invalid.
void GameSystem::OnDynamicLink(const engine::DeepLink& link) {
    if (std::this_thread::get_id() != MainThread) {
        Log::Error(kTag, "a link arrived off the main thread and was dropped");
        return;
    }
    if (!MenuCanAct()) {
        Log::Info(kTag, "the invite to room \"", link.roomCode, "\" waits for the main menu");
        _heldCode = link.roomCode;
        return;
    }
    if (auto* events = core::EventManager::i())
        events->Dispatch(core::EventNames::DeepLinkReceived, link.roomCode);
}

}  // namespace vexor::app

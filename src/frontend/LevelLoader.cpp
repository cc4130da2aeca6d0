/*
 * Starts a scene load with activation held back and checks on each update whether it may be let
 * in. LoadingOperation is all the state there is: Load sets it, and LoadGameScene and Cancel empty
 * it, after which Update has nothing to do.
 */
#include "frontend/LevelLoader.h"

#include <algorithm>
#include <string>

#include "common/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "net/game/UDPManager.h"

namespace vexor::frontend {

namespace {
constexpr std::string_view kTag = "client";
}  // namespace

LevelLoader& LevelLoader::Create(engine::Engine& engine) {
    return *engine.CreateNode("LevelLoader")->AddComponent<LevelLoader>();
}

void LevelLoader::Awake() {
    s_Instance = this;
}

void LevelLoader::OnDestroy() {
    // A loader destroyed after a newer one woke must not withdraw the newer one.
    if (s_Instance == this)
        s_Instance = nullptr;
}

Status LevelLoader::Load(std::string_view scene) {
    auto* app = engine::Application::Current();
    if (!app)
        return Status::Fail("no application to load " + std::string(scene) + " in");
    // The earlier load goes before the new one is asked for, so a failure below leaves nothing
    // pending.
    if (LoadingOperation)
        Cancel();
    auto load = app->Scenes().LoadAsync(scene, false);
    if (!load)
        return Status::Fail(load.error());
    LoadingOperation = load.value();
    return Status::Ok();
}

float LevelLoader::LoadedFraction() const {
    if (!LoadingOperation)
        return 0;
    // A progress of 0.45 gives 0.45 / 0.9 = 0.5, and anything past 0.9 stays at 1.
    return std::clamp(LoadingOperation->Progress() / kLoadedProgress, 0.0f, 1.0f);
}

bool LevelLoader::Loaded() const {
    return LoadingOperation && LoadingOperation->Progress() >= kLoadedProgress;
}

void LevelLoader::Update() {
    if (!Loaded())
        return;
    auto* transport = net::game::UDPManager::i();
    if (transport && transport->IsConnected()) {
        Log::Info(kTag, "connected to the game server; entering the room");
        LoadGameScene();
    }
}

void LevelLoader::LoadGameScene() {
    // Activation is allowed before the pointer is dropped, because afterwards the loader can no
    // longer reach the load.
    if (LoadingOperation)
        LoadingOperation->AllowActivation(true);
    LoadingOperation.reset();
}

void LevelLoader::Cancel() {
    auto* app = engine::Application::Current();
    if (LoadingOperation && !LoadingOperation->IsDone() && app) {
        Log::Info(kTag, "no connection to the game server; the game scene is not entered");
        app->Scenes().Cancel(*LoadingOperation);
    }
    LoadingOperation.reset();
}

}  // namespace vexor::frontend

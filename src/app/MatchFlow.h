#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/MatchScreens.h"
#include "content/StationMap.h"
#include "core/EventData.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneManager.h"
#include "hud/GameStartEndUI.h"

namespace vexor::app {

// The scenes and the match's adapters, and the path into a match without
// the menu screens: once the profile is known it asks for the requested
// room; when a room is assigned the menu scene's LevelLoader loads the game
// scene (with the main menu, request.menu, the menu asks and loads); then the
// world and the match state machine take over in the station scene with the
// match's screens of `screens` (MatchScreens). The flow is over when the
// match log printed the end (headless) or the end screen led back to the
// main menu (by itself once shown in full, with request.exitAfterGame). Installs the client's
// adapters into the match and the transport while it lives.
class MatchFlow final : public engine::Object {
  public:
    static constexpr std::string_view kMainMenuScene = "MainMenu";
    static constexpr std::string_view kGameScene = "Game";

    MatchFlow(engine::Application& app, PlayRequest request, MatchScreens::Kind screens);
    ~MatchFlow() override;

    // The process exit code once the flow is over: 0 after a finished match,
    // 1 when the room could not be joined.
    int ExitCode() const { return _exitCode; }
    bool Finished() const { return _finished; }

  private:
    void LoadStation();
    void RegisterScenes();
    void BuildGameScene(engine::Engine& engine);
    void OnGameLoaded(const core::EventDataPtr& data);
    void AskForMatch();
    void OnStartGameLoad(const core::EventDataPtr& data);
    void OnJoinFailed(const core::EventDataPtr& data);
    void OnFindRoomFailed(const core::EventDataPtr& data);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnDeepLink(const core::EventDataPtr& data);
    void WatchPopups();
    void LeaveEndScreen();
    void Finish(int exitCode);
    void Subscribe(bool listen);

    engine::Application& _app;
    PlayRequest _request;
    MatchScreens::Kind _screens;
    // The game scene is built from it; without one the scene has only the
    // world and its screens.
    std::optional<content::StationMap> _station;
    engine::HookHandle _watch{};
    // The window's end screen, left on its own when told to quit after the
    // game (nobody taps it).
    engine::Ref<hud::GameStartEndUI> _endScreen;
    bool _leavingEndScreen = false;
    bool _profileLoaded = false;
    bool _asked = false;
    bool _entered = false;  // the game scene was built
    bool _finished = false;
    int _exitCode = 0;
};

}  // namespace vexor::app

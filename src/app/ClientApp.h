#pragma once

#include <functional>
#include <memory>

#include "app/CommandLine.h"
#include "app/MatchFlow.h"
#include "app/StatusScreen.h"
#include "core/EventData.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Ref.h"
#include "net/router/RouterConfig.h"

namespace vexor::engine {
class DeepLinkService;
namespace sdl {
class Desktop;
}
}  // namespace vexor::engine

namespace vexor::app {

// A screen to open a window on.
bool HasDisplay();

// One run of the client: installs the platform services, hands a launch
// link to a client already running (and ends) or listens for forwarded
// ones, opens the window (unless headless or there is no display), boots
// the managers through the boot component (GameSystem), then runs frames on
// the system clock at the stored frame rate until SIGINT, SIGTERM or a quit
// request. Main thread only.
class ClientApp {
  public:
    ClientApp(ClientOptions options, net::router::RouterConfig router);
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    // The process exit code.
    int Run();
    // Run in steps, for a host that runs the frames itself: Start boots
    // (false when the launch link went to the client already running, and
    // there is nothing to run), Stop shuts down and gives the exit code.
    bool Start();
    int Stop();

    // Called once the game server let the client into its room.
    void SetOnRoomJoined(std::function<void()> callback) { _onRoomJoined = std::move(callback); }

    engine::Application& App() { return *_app; }
    // The window, null when headless.
    engine::sdl::Desktop* GetDesktop() { return _desktop.get(); }

  private:
    void InstallServices();
    void OpenWindow();
    bool StartLinks();
    void Boot();
    void BuildStatusScreen();
    void RunFrames();
    void Shutdown();

    void OnGameLoaded();
    void OnRoomJoined(const core::EventDataPtr& data);
    void OnDeepLink(const core::EventDataPtr& data);

    ClientOptions _options;
    net::router::RouterConfig _router;
    std::unique_ptr<engine::Application> _app;
    std::unique_ptr<engine::sdl::Desktop> _desktop;
    std::unique_ptr<engine::DeepLinkService> _links;
    std::unique_ptr<MatchFlow> _flow;
    // The window's overlay: over the menu, hidden (F1 shows it) in a match.
    engine::Ref<StatusScreen> _status;
    std::function<void()> _onRoomJoined;
};

}  // namespace vexor::app

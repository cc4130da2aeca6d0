#include "app/ClientApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/ActionKeys.h"
#include "app/GameSystem.h"
#include "app/RequestAnalytics.h"
#include "app/RouterNoticePopups.h"
#include "app/SignalWatch.h"
#include "app/StatusScreen.h"
#include "audio/SoundClips.h"
#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/AnalyticsFileSink.h"
#include "engine/platform/DeepLinkService.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/sdl/Desktop.h"
#include "frontend/MainMenuUI.h"
#include "frontend/UserManager.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "net/router/Network.h"
#include "net/router/NetworkManager.h"
#include "protocol/PacketHelper.h"

namespace vexor::app {

namespace {

constexpr std::string_view kTag = "client";
// Long enough for the router to see the session's close frame.
constexpr double kCloseGraceSeconds = 0.2;

// The synthesized clips: next to the build tree's binaries, or installed
// under share/; none found plays silently.
std::filesystem::path SoundsDirectory() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    for (const auto& candidate :
         {exe.parent_path() / "../../Sounds", exe.parent_path() / "../share/vexor/Sounds"}) {
        if (std::filesystem::is_directory(candidate, ec))
            return candidate.lexically_normal();
    }
    return {};
}

// Without a window nothing is heard, but the clips keep their lengths:
// what waits for a sound to end (a kill's splash, an alarm) still does.
std::unique_ptr<engine::AudioBackend> SilentAudio() {
    auto audio = std::make_unique<engine::AudioNullBackend>();
    for (const auto& clip : audio::SoundClips::kAll)
        audio->AddClip(std::string(clip.name), clip.seconds);
    return audio;
}

}  // namespace

// SDL would otherwise fall back to an off-screen window nobody sees; an
// explicit video driver (a test's virtual display) is taken as one.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

ClientApp::ClientApp(ClientOptions options, net::router::RouterConfig router)
    : _options(std::move(options)), _router(std::move(router)) {}

ClientApp::~ClientApp() {
    // The managers go first, then the window they drew in, then the engine;
    // the services they used go last.
    if (_app)
        _app->GetEngine().DestroyAllNodes();
    // The match components the nodes called into go with them.
    _flow.reset();
    net::router::Network::SetNotices(nullptr);
    StopFollowingActionKeys();
    _desktop.reset();
    _app.reset();
    protocol::PacketHelper::SetRequestLog(nullptr);
    frontend::MainMenuUI::ChatServerLink.clear();
    engine::Analytics::SetSink(nullptr);
    engine::AudioBackend::SetCurrent(nullptr);
    engine::PlatformServices::SetCurrent(nullptr);
    engine::Settings::SetCurrent(nullptr);
}

int ClientApp::Run() {
    if (!Start())
        return 0;
    RunFrames();
    return Stop();
}

bool ClientApp::Start() {
    InstallServices();
    if (!StartLinks())
        return false;
    _app = std::make_unique<engine::Application>();
    if (!_options.headless)
        OpenWindow();
    Boot();
    return true;
}

int ClientApp::Stop() {
    const int exitCode = _flow ? _flow->ExitCode() : 0;
    Shutdown();
    return exitCode;
}

void ClientApp::InstallServices() {
    auto settings =
        std::make_unique<engine::Settings>(engine::Settings::DefaultFile(_options.dataDir));
    Log::Info(kTag, "settings in ", settings->File().string());
    engine::Settings::SetCurrent(std::move(settings));
    engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
    engine::AudioBackend::SetCurrent(SilentAudio());
    const auto dataDir = engine::Platform::DataDirectory(_options.dataDir);
    engine::Analytics::SetSink(std::make_unique<engine::AnalyticsFileSink>(
        dataDir / engine::AnalyticsFileSink::kFileName));
    protocol::PacketHelper::SetRequestLog(std::make_unique<RequestAnalytics>());
    net::router::NetworkManager::Deployment = _router;
    net::router::Network::SetNotices(std::make_unique<RouterNoticePopups>());
    frontend::MainMenuUI::ChatServerLink = ResolveChatServer(_options);
}

// Before the managers boot: their audio comes from the window's mixer.
void ClientApp::OpenWindow() {
    if (!HasDisplay()) {
        Log::Info(kTag, "no display: running headless");
        return;
    }
    engine::sdl::DesktopOptions options;
    options.sounds = SoundsDirectory();
    auto desktop = engine::sdl::Desktop::Open(_app->GetEngine(), options);
    if (!desktop) {
        Log::Info(kTag, desktop.error(), ": running headless");
        return;
    }
    _desktop = std::move(desktop.value());
}

// False when the launch link went to a client already running.
bool ClientApp::StartLinks() {
    auto socket =
        engine::DeepLinkService::SocketFor(engine::Platform::DataDirectory(_options.dataDir));
    if (!socket)
        Log::Warning(kTag, socket.error(), ": invite links are not forwarded");
    _links = std::make_unique<engine::DeepLinkService>(socket ? socket.value()
                                                              : std::filesystem::path());
    if (_links->Start(_options.launchLink) == engine::DeepLinkService::Role::Forwarded) {
        Log::Info(kTag, "the link went to the client already running");
        return false;
    }
    return true;
}

void ClientApp::Boot() {
    engine::Engine& engine = _app->GetEngine();
    hud::RegisterPopupPrefabs(_app->GetResources());
    hud::CreatePopupLayer(engine);
    engine.CreateNode("GameSystem")->AddComponent<GameSystem>(_links.get())->Boot();

    auto* bus = core::EventManager::i();
    bus->Listen<&ClientApp::OnGameLoaded>(core::EventNames::GameLoaded, this);
    bus->Listen<&ClientApp::OnRoomJoined>(core::EventNames::RoomJoinSucceeded, this);
    bus->Listen<&ClientApp::OnDeepLink>(core::EventNames::DeepLinkReceived, this);
    _options.play.menu = _desktop && _options.play.kind == PlayRequest::Kind::None;
    _flow = std::make_unique<MatchFlow>(
        *_app, _options.play, _desktop ? MatchScreens::Kind::Window : MatchScreens::Kind::Headless);
    if (auto loaded = _app->Scenes().Load(MatchFlow::kMainMenuScene); !loaded)
        Log::Error(kTag, loaded.error());
    if (_desktop) {
        BuildStatusScreen();
        FollowActionKeys(_desktop->GetWindow().Input());
    }
}

// Until the menus exist the window shows the router, the profile and the
// match as it goes in an overlay over the menu and the station.
void ClientApp::BuildStatusScreen() {
    using State = net::router::NetworkManager::State;
    StatusSources sources;
    sources.routerState = [] {
        auto* session = net::router::NetworkManager::i();
        switch (session ? session->GetState() : State::None) {
            case State::None:
                return std::string("not connected");
            case State::Connect:
                return std::string("reconnecting");
            case State::Connecting:
                return std::string("connecting");
            case State::Connected:
                return std::string("joining");
            case State::Acked:
                return std::string("connected");
        }
        return std::string();
    };
    sources.profileName = [] {
        auto* user = frontend::UserManager::i();
        return user ? user->CurrentUser.Name : std::string();
    };
    const auto open = [](hud::PopupManager::Popup popup) {
        return [popup] {
            if (auto* popups = hud::PopupManager::i())
                popups->Open(popup);
        };
    };
    sources.buttons = {{"Settings", open(hud::PopupManager::Popup::Settings)},
                       {"Rate us", open(hud::PopupManager::Popup::RateUs)}};
    auto& screen = app::BuildStatusScreen(_app->GetEngine(), std::move(sources));
    _status = &screen;
    screen.SetShown(!_options.play.menu);
    screen.Follow(
        std::make_unique<LogFeed>(std::vector<std::string>{"match", "client", "account", "local"}));
}

void ClientApp::RunFrames() {
    SignalWatch signals;
    engine::Engine& engine = _app->GetEngine();
    auto next = std::chrono::steady_clock::now();
    while (!signals.Raised() && !engine::PlatformServices::Current().QuitRequested()) {
        engine.Frame();
        const int fps =
            engine.TargetFrameRate() > 0 ? engine.TargetFrameRate() : GameSystem::kDefaultFps;
        next += std::chrono::microseconds(1'000'000 / fps);
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now;  // a slow frame does not make the next ones rush
        std::this_thread::sleep_until(next);
    }
    if (const int signal = SignalWatch::Raised())
        Log::Info(kTag, "signal ", signal, ": shutting down");
}

void ClientApp::Shutdown() {
    if (auto* session = net::router::NetworkManager::i()) {
        session->Reload();
        session->Loop().RunFor(kCloseGraceSeconds);
    }
    Log::Info(kTag, "bye");
}

void ClientApp::OnGameLoaded() {
    // Over the main menu the log waits behind its key.
    if (StatusScreen* status = _status.Get())
        status->SetShown(!_options.play.menu);
    if (auto* user = frontend::UserManager::i())
        Log::Info(kTag, "main menu: player \"", user->CurrentUser.Name, "\"");
}

void ClientApp::OnRoomJoined(const core::EventDataPtr&) {
    // The station is the view now; the log stays a key away.
    if (StatusScreen* status = _status.Get())
        status->SetShown(false);
    if (_onRoomJoined)
        _onRoomJoined();
}

void ClientApp::OnDeepLink(const core::EventDataPtr& data) {
    Log::Info(kTag, "invite link for room ", core::EventCast<core::EventDataString>(data)->value);
}

}  // namespace vexor::app

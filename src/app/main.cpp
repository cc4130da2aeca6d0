// The client's entry point: parse the command line, find the router (or
// start a local one with bots), run.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/ClientApp.h"
#include "app/CommandLine.h"
#include "app/LocalPlay.h"
#include "common/Log.h"
#include "engine/platform/DeepLinkService.h"
#include "engine/platform/Platform.h"
#include "frontend/UserManager.h"
#include "server/app/ServerConfig.h"

namespace {

using namespace vexor::app;

// A bare `vexor` (or one given only a link) with no router configured
// plays locally: a public match on an in-process server, filled by bots;
// without a display it prints the match and quits when it ends.
bool WantsLocalPlay(const ClientOptions& options) {
    return options.local || (options.empty && !std::filesystem::exists(DefaultConfigFile()));
}

// A headless local match prints the match, not the servers' chatter.
void ShowOnlyTheMatch() {
    using vexor::Log;
    using vexor::LogLevel;
    Log::SetSink([](LogLevel level, std::string_view tag, std::string_view line) {
        static constexpr std::string_view kShown[] = {"match", "client", "account", "local"};
        if (level < LogLevel::Warning &&
            std::find(std::begin(kShown), std::end(kShown), tag) == std::end(kShown))
            return;
        std::cerr << "[" << tag << "] " << line << "\n";
    });
}

int RunLocal(ClientOptions options) {
    if (!HasDisplay() || options.headless)
        ShowOnlyTheMatch();
    const bool window = HasDisplay() && !options.headless;
    LocalPlay::Prepare(options, window);
    auto local = LocalPlay::Start(vexor::server::app::ServerConfig::DefaultStateDir() / "local",
                                  options.bots, options.profile);
    if (!local) {
        std::cerr << "vexor: the local server did not start: " << local.error() << "\n";
        return 1;
    }
    LocalPlay& play = *local.value();
    options.router = vexor::net::router::HostPort{play.RouterHost(), play.RouterPort()};
    auto router = ResolveRouter(options);
    if (!router) {
        std::cerr << "vexor: " << router.error() << "\n";
        return 2;
    }
    ClientApp client(std::move(options), std::move(router.value()));
    // From the menu the room may be private or filtered by another language:
    // the bots come by its code.
    client.SetOnRoomJoined([&play, window] {
        auto* user = vexor::frontend::UserManager::i();
        play.StartBots(0, window && user ? user->JoinedRoomID : std::string());
    });
    return client.Run();
}

}  // namespace

// A link for the client already running goes to it, and this launch is
// done; before anything starts (a local server, a window).
bool ForwardedToRunningClient(const ClientOptions& options) {
    using vexor::engine::DeepLinkService;
    if (options.launchLink.empty())
        return false;
    auto socket =
        DeepLinkService::SocketFor(vexor::engine::Platform::DataDirectory(options.dataDir));
    if (!socket || !DeepLinkService::Forward(socket.value(), options.launchLink))
        return false;
    std::cerr << "vexor: the link went to the client already running\n";
    return true;
}

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = ParseCommandLine(args);
    if (!options) {
        std::cerr << "vexor: " << options.error() << "\n" << ClientUsage();
        return 2;
    }
    if (options->help) {
        std::cout << ClientUsage();
        return 0;
    }
    if (ForwardedToRunningClient(options.value()))
        return 0;
    if (WantsLocalPlay(options.value()))
        return RunLocal(std::move(options.value()));
    auto router = ResolveRouter(options.value());
    if (!router) {
        std::cerr << "vexor: " << router.error() << "\n";
        return 2;
    }
    ClientApp client(std::move(options.value()), std::move(router.value()));
    return client.Run();
}

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/Result.h"
#include "net/router/RouterConfig.h"

namespace vexor::app {

// What the client was asked to play.
struct PlayRequest {
    enum class Kind { None, Public, Private, Join };
    Kind kind = Kind::None;
    std::string roomCode;  // for Join
    int vexors = 1;
    // Quit once the match has ended (or could not be joined).
    bool exitAfterGame = false;
};

// What the client was asked to do on its command line.
struct ClientOptions {
    bool help = false;
    bool headless = false;
    // Deployment overrides; absent ones come from the config file.
    std::optional<net::router::HostPort> router;
    std::optional<std::int32_t> altPort;
    std::optional<std::string> routerPath;
    // Keeps settings, device id and analytics apart (several clients side by side).
    std::filesystem::path dataDir;
    // The deployment's config file; empty: the default one.
    std::filesystem::path configFile;
    // A vexor:// invite link the client was launched with.
    std::string launchLink;

    PlayRequest play;
    // The reference server and bots in this process, the client pointed at it.
    bool local = false;
    int bots = 5;

    // True when nothing at all was asked for.
    bool empty = true;
};

inline constexpr std::string_view kUsage =
    "usage: vexor [--headless] [--router HOST:PORT] [--alt-port P] [--router-path /ws]\n"
    "             [--data-dir DIR] [--config FILE] [vexor://join/CODE]\n"
    "             [--play public|private | --join CODE] [--vexors N] [--exit-after-game]\n"
    "             [--local [--bots N]]\n"
    "  --headless         run without a window\n"
    "  --router HOST:PORT the router to join (default: the config file's)\n"
    "  --alt-port P       the router's alternative port (default: the router's port)\n"
    "  --router-path P    the router's WebSocket path (default /ws)\n"
    "  --data-dir DIR     keep settings, device id and analytics in DIR\n"
    "  --config FILE      the deployment config (default $XDG_CONFIG_HOME/vexor/client.json)\n"
    "  --play KIND        once the profile is loaded, join a public match or make a private room\n"
    "  --join CODE        once the profile is loaded, join the private room CODE\n"
    "  --vexors N         Vexors asked for with --play (1 or 2, default 1)\n"
    "  --exit-after-game  quit when the match ends (exit 0) or cannot be joined (exit 1)\n"
    "  --local            start the reference server and bots in this process and play there\n"
    "                     (what a bare `vexor` does when no router is configured)\n"
    "  --bots N           bots that join the local match (default 5)\n";

// Options as "--name value" or "--name=value". An unknown option, a missing
// or malformed value is an error naming it.
Result<ClientOptions> ParseCommandLine(std::span<const std::string_view> args);

// The router of this run: the config file's, then the command line's; an
// error when neither names a host or the result is not usable.
Result<net::router::RouterConfig> ResolveRouter(const ClientOptions& options);

// The config file a run reads when none is given.
std::filesystem::path DefaultConfigFile();

}  // namespace vexor::app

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
    // The player picks in the main menu (a window and nothing asked for);
    // the flow then only hosts the match.
    bool menu = false;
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
    // The players' chat server invite link; empty: the config file's.
    std::string chatServer;

    PlayRequest play;
    // The reference server and bots in this process, the client pointed at it.
    bool local = false;
    int bots = 5;
    // Its room timings, "normal" or "fast"; empty: normal in the window,
    // fast headless (a match a script waits for).
    std::string profile;

    // True when nothing but, at most, a launch link was asked for (a bare
    // `vexor`, or the desktop opening a link).
    bool empty = true;
};

// The --help text, from the same table the parser reads.
std::string ClientUsage();

// Options as "--name value" or "--name=value"; any other argument is the
// launch link, of which there is at most one. An unknown option, a missing or
// malformed value is an error naming it.
Result<ClientOptions> ParseCommandLine(std::span<const std::string_view> args);

// The router of this run: the config file's, then the command line's; an
// error when neither names a host or the result is not usable.
Result<net::router::RouterConfig> ResolveRouter(const ClientOptions& options);

// The players' chat server invite link of this run: the command line's,
// else the config file's "chatServer" when it is a web address; empty when
// none is set (a bad one is logged and left out).
std::string ResolveChatServer(const ClientOptions& options);

// The config file a run reads when none is given.
std::filesystem::path DefaultConfigFile();

}  // namespace vexor::app

/*
 * Turns the command line into ClientOptions and combines it with the JSON config file into the
 * router and chat server of the run. A single option table drives both the parser and the help
 * text, its entries checking a value and writing it into the options. Parsing comes first; the two
 * resolve functions then take the parsed options, read the config file and let values from the
 * command line win.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/Log.h"
#include "common/Options.h"
#include "engine/platform/Settings.h"

namespace vexor::app {

namespace {

// Invite codes are letters and digits; anything else never reaches the
// matchmaker.
bool IsRoomCode(std::string_view code) {
    // The length must be 1 to 32: "AB12" passes, while an empty code, 33 letters or "AB-12" fail.
    if (code.empty() || code.size() > 32)
        return false;
    // isalnum is undefined for negative values, which a plain char can hold for bytes above 0x7f,
    // so the cast has to stay.
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A web address with nothing in it that could end it early.
bool IsWebLink(std::string_view link) {
    constexpr std::size_t kMaxLink = 512;
    // The limit counts bytes and includes the scheme: 512 pass, 513 do not. The scheme is matched
    // in lower case only.
    if (link.size() > kMaxLink || !(link.starts_with("https://") || link.starts_with("http://")))
        return false;
    // Leaves '!' to '~'. Spaces, line breaks and control characters fail the first test; bytes
    // from 0x80 up fail the first where char is signed and the second where it is not.
    return std::all_of(link.begin(), link.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

const OptionTable<ClientOptions>& Table() {
    using O = ClientOptions;
    // Built on the first call and shared by the parser and the usage text, so an option added here
    // shows up in both.
    static const OptionTable<ClientOptions> table(
        "vexor",
        {
            {"--headless", "", "run without a window", SwitchOn(&O::headless)},
            {"--router", "HOST:PORT", "the router to join (default: the config file's)",
             [](O& o, std::string_view value) {
                 // The optional doubles as the verdict: it is empty after a failed parse, and the
                 // message then says what was expected.
                 o.router = net::router::ParseHostPort(value);
                 return o.router ? Status::Ok()
                                 : Status::Fail("HOST:PORT with a port from 1 to 65535");
             }},
            {"--alt-port", "P", "the router's alternative port (default: the router's port)",
             [](O& o, std::string_view value) {
                 o.altPort = net::router::ParsePort(value);
                 return o.altPort ? Status::Ok() : Status::Fail("a port from 1 to 65535");
             }},
            {"--router-path", "P", "the router's WebSocket path (default /ws)",
             [](O& o, std::string_view value) {
                 if (!value.starts_with('/'))
                     return Status::Fail("a path starting with /");
                 o.routerPath = std::string(value);
                 return Status::Ok();
             }},
            {"--data-dir", "DIR", "keep settings, device id and analytics in DIR",
             Path(&O::dataDir)},
            {"--config", "FILE",
             "the deployment config (default $XDG_CONFIG_HOME/vexor/client.json)",
             Path(&O::configFile)},
            {"--chat-server", "URL",
             "the players' chat server invite link (default: the config file's chatServer)",
             [](O& o, std::string_view value) {
                 if (!IsWebLink(value))
                     return Status::Fail("an http:// or https:// address");
                 o.chatServer = std::string(value);
                 return Status::Ok();
             }},
            {"--play", "public|private",
             "once the profile is loaded, join a public match or make a private room",
             [](O& o, std::string_view value) {
                 if (value != "public" && value != "private")
                     return Status::Fail("public or private");
                 // Shares its field with --join, so whichever is handled last decides. A room code
                 // left over from --join stays in the options but is read only for Kind::Join.
                 o.play.kind =
                     value == "public" ? PlayRequest::Kind::Public : PlayRequest::Kind::Private;
                 return Status::Ok();
             }},
            {"--join", "CODE", "once the profile is loaded, join the private room CODE",
             [](O& o, std::string_view value) {
                 if (!IsRoomCode(value))
                     return Status::Fail("a room code of up to 32 letters and digits");
                 o.play.kind = PlayRequest::Kind::Join;
                 o.play.roomCode = std::string(value);
                 return Status::Ok();
             }},
            {"--vexors", "N", "Vexors asked for with --play (1 or 2, default 1)",
             [](O& o, std::string_view value) {
                 auto vexors = ParseNumber(value, 1, 2);
                 if (!vexors)
                     return Status::Fail(vexors.error());
                 o.play.vexors = vexors.value();
                 return Status::Ok();
             }},
            {"--exit-after-game", "",
             "quit when the match ends (exit 0) or cannot be joined (exit 1)",
             [](O& o, std::string_view) {
                 o.play.exitAfterGame = true;
                 return Status::Ok();
             }},
            {"--local", "",
             "start the reference server and bots in this process and play there\n"
             "(what a bare `vexor` does when no router is configured)",
             SwitchOn(&O::local)},
            {"--bots", "N", "bots that join the local match (default 5)", Number(&O::bots, 0, 11)},
            {"--profile", "normal|fast",
             "the local match's room timings (default: normal in the window, fast headless)",
             [](O& o, std::string_view value) {
                 if (value != "normal" && value != "fast")
                     return Status::Fail("normal or fast");
                 o.profile = std::string(value);
                 return Status::Ok();
             }},
        },
        "[vexor://join/CODE]");
    return table;
}

}  // namespace

std::string ClientUsage() {
    return Table().Usage();
}

Result<ClientOptions> ParseCommandLine(std::span<const std::string_view> args) {
    using R = Result<ClientOptions>;
    ClientOptions options;
    // Receives the arguments that are not options. The first is kept as the launch link, and
    // another one after it fails the parse.
    auto parsed = Table().Parse(args, options, [&options](std::string_view link) {
        if (!options.launchLink.empty())
            return Status::Fail("more than one link: " + std::string(link));
        options.launchLink = std::string(link);
        return Status::Ok();
    });
    if (!parsed)
        return R::Fail(parsed.error());
    options.empty = args.size() == (options.launchLink.empty() ? 0u : 1u);
    // A help request is a successful parse, so the caller has to look at this flag before acting
    // on the other options.
    options.help = parsed.value() == Parsed::Help;
    return R::Ok(std::move(options));
}

std::string ResolveChatServer(const ClientOptions& options) {
    // Returned without another check, since the --chat-server entry already refused anything that
    // is not a web link.
    if (!options.chatServer.empty())
        return options.chatServer;
    // 1 << 20 is 1,048,576 bytes, checked before the file is read into memory.
    constexpr std::uintmax_t kMaxConfigBytes = 1 << 20;
    const auto file = options.configFile.empty() ? DefaultConfigFile() : options.configFile;
    std::error_code ec;
    // The error_code overloads report through ec instead of throwing. A missing file, a directory,
    // an oversized file or a failed size query all count as no chat server set, without a log
    // line.
    if (!std::filesystem::is_regular_file(file, ec) ||
        std::filesystem::file_size(file, ec) > kMaxConfigBytes || ec)
        return {};
    std::ifstream in(file, std::ios::binary);
    // The false turns off exceptions: broken JSON yields a discarded value, which is not an object
    // and so ends in the empty result below.
    const auto config = nlohmann::json::parse(in, nullptr, false);
    // The key must be known to exist before the lookup below, because operator[] on a const object
    // does not add a missing one.
    if (!config.is_object() || !config.contains("chatServer"))
        return {};
    const auto& link = config["chatServer"];
    // The type test has to come first, as get<std::string>() throws on a number or an object.
    if (!link.is_string() || !IsWebLink(link.get<std::string>())) {
        Log::Warning("client", file.string(), ": \"chatServer\" is not an http(s) address");
        return {};
    }
    return link.get<std::string>();
}

std::filesystem::path DefaultConfigFile() {
    return engine::Settings::DefaultFile().parent_path() / "client.json";
}

Result<net::router::RouterConfig> ResolveRouter(const ClientOptions& options) {
    using R = Result<net::router::RouterConfig>;
    net::router::RouterConfig config;
    const auto file = options.configFile.empty() ? DefaultConfigFile() : options.configFile;
    const auto named = net::router::RouterConfig::MergeFile(file, config);
    if (!named)
        return R::Fail(named.error());
    // Only a file given with --config has to exist. A missing default file is not an error here,
    // as long as --router names the host.
    if (!options.configFile.empty() && !std::filesystem::exists(options.configFile))
        return R::Fail("no config file " + options.configFile.string());
    if (!named.value() && !options.router)
        return R::Fail(
            "no router to join: pass --router HOST:PORT or set \"router\": {\"host\": "
            "...} in " +
            file.string());
    // The alternative port follows the new port so that the config file's one, meant for another
    // host, is not kept. With --router host:7000 both ports become 7000; adding --alt-port 7001
    // changes only the second, which is why that option is applied after this block.
    if (options.router) {
        config.HostName = options.router->host;
        config.Port = options.router->port;
        config.AltPort = options.router->port;
    }
    if (options.altPort)
        config.AltPort = *options.altPort;
    if (options.routerPath)
        config.Path = *options.routerPath;
    // Checked last because only the merged result counts: a file and options that are fine by
    // themselves may not fit together.
    if (auto valid = config.Validate(); !valid)
        return R::Fail(valid.error());
    return R::Ok(std::move(config));
}

}  // namespace vexor::app

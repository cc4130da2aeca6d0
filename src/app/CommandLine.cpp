#include "app/CommandLine.h"

#include <array>
#include <cctype>
#include <charconv>
#include <functional>

#include "engine/platform/Settings.h"

namespace vexor::app {

namespace {

using Parsed = Result<ClientOptions>;

struct Option {
    std::string_view name;
    bool takesValue;
    // Stores the value; false when it is malformed.
    std::function<bool(ClientOptions&, std::string_view)> apply;
};

// Invite codes are letters and digits; anything else never reaches the
// matchmaker.
bool IsRoomCode(std::string_view code) {
    if (code.empty() || code.size() > 32)
        return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

const std::array<Option, 14>& Options() {
    static const std::array<Option, 14> options = {{
        {"--help", false, [](ClientOptions& o, std::string_view) { return o.help = true; }},
        {"-h", false, [](ClientOptions& o, std::string_view) { return o.help = true; }},
        {"--headless", false, [](ClientOptions& o, std::string_view) { return o.headless = true; }},
        {"--router", true,
         [](ClientOptions& o, std::string_view value) {
             o.router = net::router::ParseHostPort(value);
             return o.router.has_value();
         }},
        {"--alt-port", true,
         [](ClientOptions& o, std::string_view value) {
             o.altPort = net::router::ParsePort(value);
             return o.altPort.has_value();
         }},
        {"--router-path", true,
         [](ClientOptions& o, std::string_view value) {
             o.routerPath = std::string(value);
             return value.starts_with('/');
         }},
        {"--data-dir", true,
         [](ClientOptions& o, std::string_view value) {
             o.dataDir = std::filesystem::path(value);
             return !value.empty();
         }},
        {"--config", true,
         [](ClientOptions& o, std::string_view value) {
             o.configFile = std::filesystem::path(value);
             return !value.empty();
         }},
        {"--play", true,
         [](ClientOptions& o, std::string_view value) {
             if (value != "public" && value != "private")
                 return false;
             o.play.kind =
                 value == "public" ? PlayRequest::Kind::Public : PlayRequest::Kind::Private;
             return true;
         }},
        {"--join", true,
         [](ClientOptions& o, std::string_view value) {
             o.play.kind = PlayRequest::Kind::Join;
             o.play.roomCode = std::string(value);
             return IsRoomCode(value);
         }},
        {"--vexors", true,
         [](ClientOptions& o, std::string_view value) {
             o.play.vexors = value == "2" ? 2 : 1;
             return value == "1" || value == "2";
         }},
        {"--exit-after-game", false,
         [](ClientOptions& o, std::string_view) { return o.play.exitAfterGame = true; }},
        {"--local", false, [](ClientOptions& o, std::string_view) { return o.local = true; }},
        {"--bots", true,
         [](ClientOptions& o, std::string_view value) {
             const auto [end, error] =
                 std::from_chars(value.data(), value.data() + value.size(), o.bots);
             return error == std::errc() && end == value.data() + value.size() && o.bots >= 0 &&
                    o.bots <= 11;
         }},
    }};
    return options;
}

const Option* Find(std::string_view name) {
    for (const Option& option : Options()) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

}  // namespace

Parsed ParseCommandLine(std::span<const std::string_view> args) {
    ClientOptions options;
    options.empty = args.empty();
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (!arg.starts_with('-')) {
            if (!options.launchLink.empty())
                return Parsed::Fail("more than one link: " + std::string(arg));
            options.launchLink = std::string(arg);
            continue;
        }
        std::optional<std::string_view> value;
        if (const auto equals = arg.find('='); equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        const Option* option = Find(arg);
        if (!option)
            return Parsed::Fail("unknown option " + std::string(arg));
        if (!option->takesValue && value)
            return Parsed::Fail(std::string(arg) + " takes no value");
        if (option->takesValue && !value) {
            if (i + 1 >= args.size())
                return Parsed::Fail(std::string(arg) + " needs a value");
            value = args[++i];
        }
        if (!option->apply(options, value.value_or("")))
            return Parsed::Fail("bad value for " + std::string(arg) + ": " +
                                std::string(value.value_or("")));
    }
    return Parsed::Ok(std::move(options));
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
    if (!options.configFile.empty() && !std::filesystem::exists(options.configFile))
        return R::Fail("no config file " + options.configFile.string());
    if (!named.value() && !options.router)
        return R::Fail(
            "no router to join: pass --router HOST:PORT or set \"router\": {\"host\": "
            "...} in " +
            file.string());
    if (options.router) {
        config.HostName = options.router->host;
        config.Port = options.router->port;
        config.AltPort = options.router->port;
    }
    if (options.altPort)
        config.AltPort = *options.altPort;
    if (options.routerPath)
        config.Path = *options.routerPath;
    if (auto valid = config.Validate(); !valid)
        return R::Fail(valid.error());
    return R::Ok(std::move(config));
}

}  // namespace vexor::app

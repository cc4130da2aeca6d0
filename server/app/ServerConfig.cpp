#include "server/app/ServerConfig.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vexor::server::app {

namespace {

template <typename Int>
bool ParseInt(std::string_view text, Int& out, Int min, Int max) {
    Int value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return false;
    out = value;
    return true;
}

// One setting, settable from a flag's text or a JSON value.
struct Field {
    std::function<bool(ServerConfig&, std::string_view)> fromText;
    std::function<bool(ServerConfig&, const nlohmann::json&)> fromJson;
};

Field Text(std::string ServerConfig::*member) {
    return {[member](ServerConfig& c, std::string_view v) {
                c.*member = std::string(v);
                return true;
            },
            [member](ServerConfig& c, const nlohmann::json& j) {
                if (!j.is_string())
                    return false;
                c.*member = j.get<std::string>();
                return true;
            }};
}

Field Path(std::filesystem::path ServerConfig::*member) {
    return {[member](ServerConfig& c, std::string_view v) {
                c.*member = std::filesystem::path(v);
                return !v.empty();
            },
            [member](ServerConfig& c, const nlohmann::json& j) {
                if (!j.is_string() || j.get_ref<const std::string&>().empty())
                    return false;
                c.*member = j.get<std::string>();
                return true;
            }};
}

template <typename Int>
Field Number(Int ServerConfig::*member, Int min, Int max) {
    return {[=](ServerConfig& c, std::string_view v) { return ParseInt(v, c.*member, min, max); },
            [=](ServerConfig& c, const nlohmann::json& j) {
                // Every number here is a count, port or id: never negative.
                if (!j.is_number_unsigned())
                    return false;
                const auto u = j.get<uint64_t>();
                if (u < static_cast<uint64_t>(min) || u > static_cast<uint64_t>(max))
                    return false;
                c.*member = static_cast<Int>(u);
                return true;
            }};
}

// Flag names without "--"; the JSON keys are the same names.
const std::map<std::string, Field, std::less<>>& Fields() {
    static const std::map<std::string, Field, std::less<>> fields = {
        {"bind", Text(&ServerConfig::bind)},
        {"public", Text(&ServerConfig::publicHost)},
        {"router-port", Number<uint16_t>(&ServerConfig::routerPort, 0, 65535)},
        {"game-port", Number<uint16_t>(&ServerConfig::gamePort, 0, 65535)},
        {"game-servers", Number<int>(&ServerConfig::gameServers, 1, 64)},
        {"max-clients", Number<int>(&ServerConfig::maxClientsPerServer, 1, 4096)},
        {"profile", Text(&ServerConfig::profile)},
        {"protocol-id", Number<uint64_t>(&ServerConfig::protocolId, 0, UINT64_MAX)},
        {"state-dir", Path(&ServerConfig::stateDir)},
        {"private-key-file", Path(&ServerConfig::privateKeyFile)},
        {"users-file", Path(&ServerConfig::usersFile)},
        {"data-dir", Path(&ServerConfig::dataDir)},
        {"min-client-version", Text(&ServerConfig::minClientVersion)},
        {"update-message", Text(&ServerConfig::updateMessage)},
        {"seed", Number<uint64_t>(&ServerConfig::seed, 0, UINT64_MAX)},
    };
    return fields;
}

Status Check(const ServerConfig& c) {
    if (c.profile != "normal" && c.profile != "fast")
        return Status::Fail("profile must be normal or fast, not \"" + c.profile + "\"");
    if (c.gamePort != 0 && c.gamePort + c.gameServers - 1 > 65535)
        return Status::Fail("game ports run past 65535");
    return Status::Ok();
}

}  // namespace

ServerConfig ServerConfig::Embedded(std::filesystem::path stateDir, std::string profile) {
    ServerConfig c;
    c.routerPort = 0;
    c.gamePort = 0;
    c.stateDir = std::move(stateDir);
    c.profile = std::move(profile);
    return c;
}

std::filesystem::path ServerConfig::DefaultStateDir() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "vexor-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "vexor-server";
    return "vexor-server-state";
}

std::filesystem::path ServerConfig::StateDir() const {
    return stateDir.empty() ? DefaultStateDir() : stateDir;
}
std::filesystem::path ServerConfig::KeyFile() const {
    return privateKeyFile.empty() ? StateDir() / "netcode.key" : privateKeyFile;
}
std::filesystem::path ServerConfig::UsersFile() const {
    return usersFile.empty() ? StateDir() / "users.json" : usersFile;
}

Status LoadConfigFile(const std::filesystem::path& file, ServerConfig& config) {
    std::ifstream in(file);
    if (!in)
        return Status::Fail("cannot read config " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Status::Fail(file.string() + " is not a JSON object");
    for (const auto& [key, value] : json.items()) {
        auto field = Fields().find(key);
        if (field == Fields().end())
            return Status::Fail(file.string() + ": unknown setting \"" + key + "\"");
        if (!field->second.fromJson(config, value))
            return Status::Fail(file.string() + ": bad value for \"" + key + "\"");
    }
    return Check(config);
}

Result<ServerConfig> ParseServerArgs(std::span<const std::string_view> args) {
    using R = Result<ServerConfig>;
    ServerConfig config;
    // The file first, so flags override it wherever they stand.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size())
                return R::Fail("--config needs a file");
            if (auto loaded = LoadConfigFile(std::filesystem::path(args[i + 1]), config); !loaded)
                return R::Fail(loaded.error());
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto arg = args[i];
        if (arg == "--help" || arg == "-h")
            return R::Fail(ServerUsage());
        if (!arg.starts_with("--"))
            return R::Fail("unexpected argument \"" + std::string(arg) + "\"");
        if (i + 1 >= args.size())
            return R::Fail(std::string(arg) + " needs a value");
        const auto value = args[++i];
        if (arg == "--config")
            continue;
        auto field = Fields().find(arg.substr(2));
        if (field == Fields().end())
            return R::Fail("unknown option " + std::string(arg));
        if (!field->second.fromText(config, value))
            return R::Fail("bad value \"" + std::string(value) + "\" for " + std::string(arg));
    }
    if (auto ok = Check(config); !ok)
        return R::Fail(ok.error());
    return R::Ok(std::move(config));
}

std::string ServerUsage() {
    return "usage: vexor-server [--router-port P] [--game-port G] [--bind ADDR] [--public HOST]\n"
           "                    [--game-servers N] [--profile normal|fast] [--config FILE]\n"
           "                    [--state-dir DIR] [--private-key-file FILE] [--users-file FILE]\n"
           "                    [--data-dir DIR] [--max-clients N] [--protocol-id ID]\n"
           "                    [--min-client-version V] [--update-message TEXT] [--seed S]\n"
           "The config file is a JSON object with the same names as keys, e.g.\n"
           "  {\"router-port\": 8080, \"bind\": \"0.0.0.0\", \"public\": \"192.168.1.20\"}\n";
}

}  // namespace vexor::server::app

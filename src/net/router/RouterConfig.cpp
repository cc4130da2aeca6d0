/*
 * Reads the router's address from a JSON config file, checks it, and parses ports and "host:port"
 * text. MergeFile applies a file on top of the settings already there, working on a copy so that
 * an error leaves the caller's values alone. Validate is a separate step for the finished
 * settings, since merging checks only types and port ranges. The text parsers report failure by an
 * empty optional and share the port range check with the file path.
 */
#include "net/router/RouterConfig.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

namespace vexor::net::router {

namespace {

using json = nlohmann::json;

constexpr std::uintmax_t kMaxConfigBytes = 64 * 1024;

// Takes 64 bits so that a number from the file is checked before it is narrowed to the 32-bit
// field.
bool ValidPort(std::int64_t port) {
    return port >= 1 && port <= 65535;
}

// The size is checked before anything is read, so an oversized file is never loaded; exactly 65536
// bytes still passes.
Result<std::string> ReadSmallFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return Result<std::string>::Fail(ec.message());
    if (size > kMaxConfigBytes)
        return Result<std::string>::Fail("larger than 64 KiB");
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return Result<std::string>::Fail("cannot be read");
    return Result<std::string>::Ok(std::move(text));
}

// One key of the "router" object into `config`; the error names the key.
Status MergeKey(const std::string& key, const json& value, RouterConfig& config) {
    if (key == "host" || key == "path") {
        if (!value.is_string())
            return Status::Fail("\"" + key + "\" must be a string");
        (key == "host" ? config.HostName : config.Path) = value.get<std::string>();
        return Status::Ok();
    }
    // A fraction such as 80.0 is refused too, because the JSON library does not count it as an
    // integer.
    if (key == "port" || key == "altPort") {
        if (!value.is_number_integer() || !ValidPort(value.get<std::int64_t>()))
            return Status::Fail("\"" + key + "\" must be a port number (1-65535)");
        (key == "port" ? config.Port : config.AltPort) = value.get<std::int32_t>();
        return Status::Ok();
    }
    return Status::Fail("unknown key \"" + key + "\"");
}

}  // namespace

Result<bool> RouterConfig::MergeFile(const std::filesystem::path& file, RouterConfig& config) {
    using R = Result<bool>;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return R::Ok(false);
    const std::string where = file.string() + ": ";
    auto text = ReadSmallFile(file);
    if (!text)
        return R::Fail(where + text.error());
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // check catches.
    const json root = json::parse(text.value(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return R::Fail(where + "not a JSON object");
    const auto router = root.find("router");
    if (router == root.end())
        return R::Ok(false);
    if (!router->is_object())
        return R::Fail(where + "\"router\" must be an object");
    RouterConfig merged = config;
    const bool altPortGiven = router->contains("altPort");
    for (const auto& [key, value] : router->items()) {
        if (auto status = MergeKey(key, value, merged); !status)
            return R::Fail(where + "router: " + status.error());
    }
    // Done after the loop, so the result does not depend on the order of the keys: a file with
    // only "port": 8080 ends with 8080 in both fields.
    if (!altPortGiven)
        merged.AltPort = merged.Port;
    config = std::move(merged);
    // True only if this file named the host; a host already in the settings does not count.
    return R::Ok(router->contains("host"));
}

Status RouterConfig::Validate() const {
    if (HostName.empty())
        return Status::Fail("the router host is empty");
    // Both end up in the upgrade request: nothing that could reshape it.
    const auto plain = [](std::string_view text, std::string_view banned) {
        // Bytes above 0x7e fail whether char is signed or not: as negative values they fail the
        // first test, as large ones the second. A colon is allowed, so the bare IPv6 form that
        // ParseHostPort returns passes.
        return std::all_of(text.begin(), text.end(), [&](char c) {
            return c > ' ' && c < 0x7f && banned.find(c) == std::string_view::npos;
        });
    };
    if (!plain(HostName, "/?#@[]"))
        return Status::Fail("the router host \"" + HostName + "\" is not a host name");
    if (!plain(Path, ""))
        return Status::Fail("the router path may not hold spaces or control characters");
    if (!ValidPort(Port) || !ValidPort(AltPort))
        return Status::Fail("router ports must be within 1-65535");
    // This also refuses an empty path, which the character check lets through.
    if (!Path.starts_with('/'))
        return Status::Fail("the router path must start with \"/\"");
    return Status::Ok();
}

// The whole text must be digits of a valid port: "80x" stops early, "99999" is out of range and an
// empty text has no number, so each gives nothing.
std::optional<std::int32_t> ParsePort(std::string_view text) {
    std::int32_t port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc{} || end != text.data() + text.size() || !ValidPort(port))
        return std::nullopt;
    return port;
}

std::optional<HostPort> ParseHostPort(std::string_view text) {
    // The last colon separates the port, so "[::1]:80" splits into "[::1]" and "80".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = text.substr(0, colon);
    if (host.starts_with('[')) {
        if (!host.ends_with(']'))
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets
    }
    const auto port = ParsePort(text.substr(colon + 1));
    if (host.empty() || !port)
        return std::nullopt;
    return HostPort{std::string(host), *port};
}

}  // namespace vexor::net::router

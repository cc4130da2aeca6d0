#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/Result.h"

namespace vexor::net::router {

// Where the router of a deployment is. Read from the "router" object of the
// client's config file, then overridden from the command line:
//
//   { "router": { "host": "10.0.0.5", "port": 8080, "altPort": 8443, "path": "/ws" } }
//
// Absent keys keep their values; an absent "altPort" follows "port", so a
// router on one port is never tried on another.
struct RouterConfig {
    std::string HostName = "127.0.0.1";
    std::int32_t Port = 80;
    std::int32_t AltPort = 80;
    std::string Path = "/ws";

    // Merges the file's "router" object into `config` and tells whether it
    // named a host. A missing file changes nothing; a file that cannot be
    // read or parsed, a key of the wrong type or an unknown key is an error
    // naming the file, and leaves `config` as it was.
    static Result<bool> MergeFile(const std::filesystem::path& file, RouterConfig& config);

    // A host name or address (no URL pieces), ports within 1..65535, a path
    // starting with "/", all printable ASCII without spaces.
    Status Validate() const;
};

// "host:port", "[::1]:port"; nothing when either part is missing or the port
// is not a number in 1..65535.
struct HostPort {
    std::string host;
    std::int32_t port = 0;
};
std::optional<HostPort> ParseHostPort(std::string_view text);
std::optional<std::int32_t> ParsePort(std::string_view text);

}  // namespace vexor::net::router

#pragma once

#include <optional>
#include <string>

#include "netcode/Crypto.h"

namespace vexor::netcode {

// Private key files hold the 32 key bytes raw or as 64 hex digits (surrounding
// white space allowed). Errors name the file and the problem, never its bytes.
struct KeyFileResult {
    std::optional<Key> key;
    std::string error;
};

KeyFileResult LoadKeyFile(const std::string& path);

// Writes the key as 64 hex digits with mode 0600, replacing the file atomically.
// Returns an empty string on success, else the error.
std::string SaveKeyFile(const std::string& path, const Key& key);

}  // namespace vexor::netcode

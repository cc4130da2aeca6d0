#pragma once

#include <filesystem>

#include "common/Result.h"
#include "netcode/Crypto.h"

namespace vexor::netcode {

// Private key files hold the 32 key bytes raw or as 64 hex digits (surrounding
// white space allowed). Errors name the file and the problem, never its bytes.
Result<Key> LoadKeyFile(const std::filesystem::path& path);

// Writes the key as 64 hex digits with mode 0600, replacing the file atomically.
Status SaveKeyFile(const std::filesystem::path& path, const Key& key);

}  // namespace vexor::netcode

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/ContentError.h"

namespace vexor::content {

// The whole content of a map or catalogue file.
ContentResult<std::vector<std::uint8_t>> ReadContentFile(const std::filesystem::path& file);

// Builds the error of a catalogue check: file, table path, message.
inline ContentError CatalogError(const std::string& file, std::string path, std::string message) {
    return {file, std::move(path), std::move(message)};
}

}  // namespace vexor::content

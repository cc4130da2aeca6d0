#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "content/ContentError.h"
#include "schema/config_generated.h"

namespace vexor::content {

// "HatConfig.bin", verified and checked: the five placement lists (popup,
// world, meeting cards, ejection, start/end screens) are all present, hold one
// placement per hat, and every placement is finite with a positive scale.
class HatCatalog {
  public:
    static ContentResult<HatCatalog> Load(const std::filesystem::path& file);
    static ContentResult<HatCatalog> FromBytes(std::vector<std::uint8_t> bytes,
                                               std::string fileName);

    std::span<const std::uint8_t> Bytes() const { return _bytes; }
    const Vexor::Config::HatConfig* Root() const;
    // Number of hats; hat numbers run from 1 to Count().
    int Count() const;

  private:
    explicit HatCatalog(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}
    std::vector<std::uint8_t> _bytes;
};

}  // namespace vexor::content

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "content/ContentError.h"
#include "schema/config_generated.h"

namespace vexor::content {

// "SabotagesConfig.bin", verified and checked: unique IDs and names, every
// name one the game acts on with the matching kind, positive timings where a
// countdown or a closed door needs them, repair tasks for the sabotages that
// end only when repaired. That repair tasks exist is checked with the task
// catalogue (ValidateContent).
class SabotagesCatalog {
  public:
    static constexpr int kMaxSabotageId = 127;  // travels as a signed byte
    static constexpr int kDoorType = 1;

    static ContentResult<SabotagesCatalog> Load(const std::filesystem::path& file);
    static ContentResult<SabotagesCatalog> FromBytes(std::vector<std::uint8_t> bytes,
                                                     std::string fileName);

    std::span<const std::uint8_t> Bytes() const { return _bytes; }
    const Vexor::Config::SabotagesConfig* Root() const;
    const Vexor::Config::Sabotage* Find(int id) const;
    const Vexor::Config::Sabotage* FindByName(std::string_view name) const;

    static bool IsDoor(const Vexor::Config::Sabotage& sabotage) {
        return sabotage.Type() == kDoorType;
    }

  private:
    explicit SabotagesCatalog(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}
    std::vector<std::uint8_t> _bytes;
};

}  // namespace vexor::content

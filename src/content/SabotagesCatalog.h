#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentError.h"
#include "schema/config_generated.h"

namespace vexor::content {

// "SabotagesConfig.bin", verified and checked: unique IDs and names, every
// name one the game acts on with the matching kind, positive timings where a
// countdown or a closed door needs them, repair tasks for the sabotages that
// end only when repaired. That repair tasks exist is checked with the task
// catalogue (ValidateContent). Readers walk the tables in place; Find,
// FindByName and Usable skip dropped entries.
class SabotagesCatalog {
  public:
    static constexpr int kMaxSabotageId = 127;  // travels as a signed byte
    static constexpr int kDoorType = 1;

    static ContentResult<SabotagesCatalog> Load(const std::filesystem::path& file);
    // Refuses the file at its first bad entry.
    static ContentResult<SabotagesCatalog> FromBytes(std::vector<std::uint8_t> bytes,
                                                     std::string fileName);
    // Drops each bad entry and keeps the rest; a buffer that fails
    // verification, or has no sabotages, is still refused.
    static ContentResult<SabotagesCatalog> FromBytesDroppingBad(std::vector<std::uint8_t> bytes,
                                                                std::string fileName);
    // Why each dropped entry was dropped, in file order.
    const std::vector<ContentError>& Dropped() const { return _problems; }

    std::span<const std::uint8_t> Bytes() const { return _bytes; }
    const Vexor::Config::SabotagesConfig* Root() const;
    const Vexor::Config::Sabotage* Find(int id) const;
    const Vexor::Config::Sabotage* FindByName(std::string_view name) const;
    // The kept entries, in file order.
    std::vector<const Vexor::Config::Sabotage*> Usable() const;

    static bool IsDoor(const Vexor::Config::Sabotage& sabotage) {
        return sabotage.Type() == kDoorType;
    }

  private:
    explicit SabotagesCatalog(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}
    std::vector<std::uint8_t> _bytes;
    std::vector<bool> _usable;  // by position
    std::vector<ContentError> _problems;
};

}  // namespace vexor::content

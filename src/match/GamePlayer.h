#pragma once

#include <cstdint>
#include <string>

namespace vexor::match {

// One player of the match, as the server numbered it.
struct GamePlayer {
    std::uint8_t Number = 0;
    std::uint8_t ColorIndex = 0;
    bool Vexor = false;
    bool IsCurrent = false;
    std::string Name;
    bool Left = false;
    bool Dead = false;
    std::uint8_t HatNumber = 0;
    std::uint8_t PetNumber = 0;
};

}  // namespace vexor::match

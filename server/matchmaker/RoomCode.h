#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace vexor::server::matchmaker {

// Room ids double as invite codes people read aloud and type, so they use
// upper-case letters and digits without the look-alikes (0/O, 1/I/L).
class RoomCode {
  public:
    static constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    static constexpr std::size_t kLength = 6;

    explicit RoomCode(uint64_t seed) : _random(seed) {}

    std::string Next();

    // A typed or linked code as rooms are keyed: surrounding blanks dropped,
    // letters upper-cased.
    static std::string Normalize(std::string_view code);

  private:
    std::mt19937_64 _random;
};

}  // namespace vexor::server::matchmaker

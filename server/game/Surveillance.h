#pragma once

#include <bit>
#include <cstdint>

#include "server/game/Roster.h"

namespace vexor::server::game {

// Who watches the security cameras and who uses the admin map.
class Surveillance {
  public:
    void Watch(uint8_t number) { _watchers |= Bit(number); }
    // False when the player was not watching.
    bool StopWatching(uint8_t number) { return Clear(_watchers, number); }
    int Watchers() const { return std::popcount(_watchers); }
    PlayerMask WatcherMask() const { return _watchers; }

    void UseAdmin(uint8_t number) { _admins |= Bit(number); }
    bool ReleaseAdmin(uint8_t number) { return Clear(_admins, number); }

  private:
    static bool Clear(PlayerMask& mask, uint8_t number) {
        bool was = (mask & Bit(number)) != 0;
        mask &= ~Bit(number);
        return was;
    }

    PlayerMask _watchers = 0;
    PlayerMask _admins = 0;
};

}  // namespace vexor::server::game

#pragma once

#include <array>
#include <cstdint>

#include "netcode/Constants.h"

namespace vexor::netcode {

// Per-sender window of recently received sequence numbers.
class ReplayProtection {
  public:
    void Reset();
    // True when the sequence is too old or was already received.
    bool AlreadyReceived(uint64_t sequence) const;
    // Marks a sequence received; call only after the packet decrypted.
    void Advance(uint64_t sequence);

    uint64_t MostRecent() const { return mostRecent_; }

  private:
    struct Entry {
        uint64_t sequence = 0;
        bool used = false;
    };
    uint64_t mostRecent_ = 0;
    std::array<Entry, kReplayWindow> received_{};
};

}  // namespace vexor::netcode

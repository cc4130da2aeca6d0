#include "netcode/ReplayProtection.h"

namespace vexor::netcode {

void ReplayProtection::Reset() {
    mostRecent_ = 0;
    received_.fill({});
}

bool ReplayProtection::AlreadyReceived(uint64_t sequence) const {
    // Subtraction form: sequence + window could wrap near the top of the range.
    if (mostRecent_ >= kReplayWindow && sequence <= mostRecent_ - kReplayWindow)
        return true;
    const Entry& entry = received_[sequence % kReplayWindow];
    return entry.used && entry.sequence >= sequence;
}

void ReplayProtection::Advance(uint64_t sequence) {
    if (sequence > mostRecent_)
        mostRecent_ = sequence;
    received_[sequence % kReplayWindow] = {sequence, true};
}

}  // namespace vexor::netcode

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "server/game/Messages.h"

namespace vexor::server::game {

// One player's movement inputs waiting to be applied, in prediction-id order.
// The client resends every unconfirmed input in each message, so inputs at or
// below the applied count are duplicates. A budget of about one input per
// tick (banked up to a small burst) keeps a client from moving faster than
// the tick rate allows while letting a backlog after a lag spike drain. The
// budget grows a little faster than the tick, so a client whose clock runs a
// few percent fast is not held ever further behind its own prediction.
class InputQueue {
  public:
    static constexpr std::size_t kWindow = 32;  // inputs held ahead of the applied count
    static constexpr std::size_t kMaxPerMessage = InputList::kCapacity;
    static constexpr double kMaxBudget = 30;
    static constexpr double kBudgetPerTick = 1.05;
    static constexpr int kMaxPerTick = 4;

    // Stores the new inputs of one message. False for a message no honest
    // client sends (too many inputs, non-finite values); such a message
    // changes nothing. Inputs are clamped to the joystick's range.
    bool Accept(uint32_t startPredictionId, std::span<const Vec2> inputs);

    // Called once per simulation tick before the inputs of that tick are taken.
    void BeginTick();
    // The next input to apply in this tick, if one is queued and allowed.
    std::optional<Vec2> Take();
    // Counts every queued input as applied without moving: used when the
    // avatar is put back on its spawn point, as the client does.
    void SkipPending() { _applied = _received; }

    // Number of inputs applied so far: the prediction id the server reports.
    uint32_t Applied() const { return _applied; }
    std::size_t Pending() const { return _received - _applied; }

  private:
    std::array<Vec2, kWindow> _ring{};
    uint32_t _applied = 0;
    uint32_t _received = 0;  // one past the highest stored id
    double _budget = kMaxBudget;
    int _takenThisTick = 0;
};

}  // namespace vexor::server::game

#include "server/game/InputQueue.h"

#include <algorithm>
#include <cmath>

namespace vexor::server::game {

bool InputQueue::Accept(uint32_t startPredictionId, std::span<const Vec2> inputs) {
    if (inputs.size() > kMaxPerMessage)
        return false;
    for (auto v : inputs) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return false;
    }
    // The client always starts at the id the server last confirmed; a later
    // start would leave a hole that can never be filled.
    if (startPredictionId > _applied)
        return true;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        uint32_t id = startPredictionId + static_cast<uint32_t>(i);
        if (id < _received)
            continue;
        if (id >= _applied + kWindow)
            break;
        _ring[id % kWindow] = {std::clamp(inputs[i].x, -1.f, 1.f),
                               std::clamp(inputs[i].y, -1.f, 1.f)};
        _received = id + 1;
    }
    return true;
}

void InputQueue::BeginTick() {
    _budget = std::min(_budget + kBudgetPerTick, kMaxBudget);
    _takenThisTick = 0;
}

std::optional<Vec2> InputQueue::Take() {
    if (_applied == _received || _budget < 1 || _takenThisTick >= kMaxPerTick)
        return std::nullopt;
    --_budget;
    ++_takenThisTick;
    return _ring[_applied++ % kWindow];
}

}  // namespace vexor::server::game

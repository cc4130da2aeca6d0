/*
 * Keeps one position per avatar number in an array; steps add to it and report the sum.
 */
#include "server/game/OpenFloor.h"

namespace vexor::server::game {

void OpenFloor::Place(uint8_t number, Vec2 position) {
    if (number < _positions.size())
        _positions[number] = position;
}

void OpenFloor::StepAll(std::span<Move> moves) {
    for (auto& move : moves) {
        // A number beyond the array reports the origin and stores nothing.
        if (move.number >= _positions.size()) {
            move.position = {};
            continue;
        }
        auto& p = _positions[move.number];
        p.x += move.velocity.x / 60.f;
        p.y += move.velocity.y / 60.f;
        move.position = p;
    }
}

}  // namespace vexor::server::game

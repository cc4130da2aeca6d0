#include "server/game/OpenFloor.h"

namespace vexor::server::game {

void OpenFloor::Place(uint8_t number, Vec2 position) {
    if (number < _positions.size())
        _positions[number] = position;
}

Vec2 OpenFloor::Step(uint8_t number, Vec2 velocity) {
    if (number >= _positions.size())
        return {};
    auto& p = _positions[number];
    p.x += velocity.x / 60.f;
    p.y += velocity.y / 60.f;
    return p;
}

}  // namespace vexor::server::game

#include "server/game/StationMovement.h"

namespace vexor::server::game {

namespace {

constexpr float kStep = 1.f / 60.f;

}  // namespace

std::unique_ptr<StationMovement> StationMovement::Create(const content::StationMap& map,
                                                         std::string& error) {
    std::unique_ptr<StationMovement> movement(new StationMovement());
    auto station = content::StationPhysics::Build(movement->_world, map);
    if (!station) {
        error = station.error().ToString();
        return nullptr;
    }
    movement->_station.emplace(std::move(station.value()));
    return movement;
}

void StationMovement::Place(uint8_t number, Vec2 position) {
    auto it = _avatars.find(number);
    if (it == _avatars.end()) {
        _avatars.emplace(number, _station->CreateAvatar(position));
        return;
    }
    _world.SetPosition(it->second.body, position);
    _world.SetVelocity(it->second.body, {});
}

void StationMovement::Remove(uint8_t number) {
    auto it = _avatars.find(number);
    if (it == _avatars.end())
        return;
    _world.DestroyBody(it->second.body);
    _avatars.erase(it);
}

Vec2 StationMovement::Step(uint8_t number, Vec2 velocity) {
    auto it = _avatars.find(number);
    if (it == _avatars.end())
        return {};
    auto body = it->second.body;
    _world.SetVelocity(body, velocity);
    _world.Step(kStep);
    _world.SetVelocity(body, {});
    return _world.Position(body);
}

void StationMovement::SetGhost(uint8_t number, bool ghost) {
    auto it = _avatars.find(number);
    if (it != _avatars.end())
        _station->SetGhost(it->second, ghost);
}

void StationMovement::SetLobbyBlockers(bool active) {
    _station->SetLobbyBlockersActive(active);
}

void StationMovement::SetDoorsClosed(std::string_view doorSet, bool closed) {
    _station->SetDoorsClosed(doorSet, closed);
}

}  // namespace vexor::server::game

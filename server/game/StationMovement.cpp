/*
 * Moves a room's avatars through a physics world of its own, built from the station map. Place
 * creates or teleports an avatar, StepAll advances a batch by one fixed step and writes the
 * resulting positions back into the moves, and Remove destroys the body. Ghost, lobby blocker and
 * door changes go to the station physics and share that same world.
 */
#include "server/game/StationMovement.h"

namespace vexor::server::game {

namespace {

constexpr float kStep = 1.f / 60.f;

}  // namespace

std::unique_ptr<StationMovement> StationMovement::Create(const content::StationMap& map,
                                                         std::string& error) {
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<StationMovement> movement(new StationMovement());
    auto station = content::StationPhysics::Build(movement->_world, map);
    if (!station) {
        error = station.error().ToString();
        return nullptr;
    }
    // Set only after a successful build, so the other methods can use _station without checking
    // it.
    movement->_station.emplace(std::move(station.value()));
    return movement;
}

void StationMovement::Place(uint8_t number, Vec2 position) {
    auto it = _avatars.find(number);
    if (it == _avatars.end()) {
        _avatars.emplace(number, _station->CreateAvatar(position));
        return;
    }
    // A second Place teleports the existing body; clearing its velocity keeps earlier motion from
    // carrying on at the new spot.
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

void StationMovement::StepAll(std::span<Move> moves) {
    // Everyone is put to rest before the batch is woken, so an avatar without a move this time
    // stays put during the step.
    for (const auto& entry : _avatars)
        _world.SetAwake(entry.second.body, false);
    for (const auto& move : moves) {
        auto it = _avatars.find(move.number);
        if (it == _avatars.end())
            continue;
        _world.SetAwake(it->second.body, true);
        // If a number appears twice in the batch, the last velocity wins and both moves report the
        // same position, as there is only one step.
        _world.SetVelocity(it->second.body, move.velocity);
    }
    _world.Step(kStep);
    for (auto& move : moves) {
        auto it = _avatars.find(move.number);
        if (it == _avatars.end()) {
            // A move for a player without an avatar gets a default position, not the one it came
            // in with.
            move.position = {};
            continue;
        }
        // Velocity lasts for one step only, so a player must send a new move to keep going.
        _world.SetVelocity(it->second.body, {});
        move.position = _world.Position(it->second.body);
    }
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

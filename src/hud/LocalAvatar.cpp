/*
 * Answers questions about the local player from two sources: Position and Venting search the
 * avatars under the world's node, while Player, Alive and Vexor search the match's player list.
 * Each call searches anew and has a defined answer when nothing is found.
 */
#include "hud/LocalAvatar.h"

#include "engine/scene/Behaviour.h"
#include "engine/scene/Node.h"
#include "match/GameplayManager.h"
#include "match/SensedPlayer.h"
#include "match/World.h"

namespace vexor::hud::local {
namespace {

const match::SensedPlayer* Avatar() {
    const match::World* world = match::World::i();
    if (!world)
        return nullptr;
    for (const match::SensedPlayer* avatar :
         world->GetNode().GetComponentsInChildren<match::SensedPlayer>(true)) {
        if (avatar->GetIsCurrentPlayer())
            return avatar;
    }
    return nullptr;
}

}  // namespace

std::optional<Vec2> Position() {
    // Casting a null avatar gives null too, so one check covers both cases.
    const auto* avatar = dynamic_cast<const engine::Behaviour*>(Avatar());
    if (!avatar)
        return std::nullopt;
    const Vec3 at = avatar->GetNode().WorldPosition();
    return Vec2{at.x, at.y};
}

bool Venting() {
    const match::SensedPlayer* avatar = Avatar();
    return avatar && avatar->IsVenting();
}

const match::GamePlayer* Player() {
    auto* gm = match::GameplayManager::i();
    if (!gm)
        return nullptr;
    for (const match::GamePlayer& player : gm->GetPlayers()) {
        if (player.IsCurrent)
            return &player;
    }
    return nullptr;
}

bool Alive() {
    const match::GamePlayer* player = Player();
    // No player counts as alive, whereas Vexor() answers false for it.
    return !player || !player->Dead;
}

bool Vexor() {
    const match::GamePlayer* player = Player();
    return player && player->Vexor;
}

}  // namespace vexor::hud::local

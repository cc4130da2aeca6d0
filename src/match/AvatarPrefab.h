#pragma once

#include <filesystem>
#include <string_view>

#include "common/Result.h"
#include "content/StationMap.h"
#include "engine/anim/AnimatorController.h"

namespace vexor::engine {
class Application;
}

namespace vexor::match {

// The node trees of an avatar and of a pet, as resources:
//
//   "Avatars/Player"  layer "Players"; RigidBody2D, the map's avatar box,
//                     Animator, PlayerController
//     Sprite          body sprite (mirrored to face the walk), ZOrderSorter
//       Hat           hat sprite, sorted just in front of the body
//     Labels          world canvas with ZOrderSorterUI; moves up under a hat
//       Name/NameLabel
//       Number/NumberLabel
//   "Pets/Pet"        Animator, PetController; its look goes below
//   "Pets/<n>"        the look of pet n (sprite "pet" + n, as on every
//                     screen), 1..kPetLooks
//
// The sorters keep sorting (avatars move); the avatar's box is the one the
// server moves (content's StationPhysics), so prediction and server agree.
class AvatarPrefab {
  public:
    static constexpr std::string_view kPath = "Avatars/Player";
    static constexpr std::string_view kPetPath = "Pets/Pet";
    // The pets the customization offers.
    static constexpr int kPetLooks = 6;
    static constexpr std::string_view kPlayersLayer = "Players";

    struct Clips {
        engine::AnimatorController avatar;
        engine::AnimatorController pet;
    };

    // "Configs/anim/Avatar.json" and "Pet.json" of the data folder.
    static Result<Clips> LoadClips(const std::filesystem::path& dataRoot);

    // Registers the prefabs with the application's resources. Also names the
    // avatar layers ("Players", "Ghosts") at the station's collision layers
    // and lets the station's layers meet as in the server's world: the
    // living meet walls, doors, blockers and the outline, ghosts only the
    // outline, avatars never each other.
    static void Register(engine::Application& app, const content::AvatarShape& avatar, Clips clips);
};

}  // namespace vexor::match

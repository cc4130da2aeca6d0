#pragma once

#include <string>

namespace vexor::hud {

// Where a hat sits on a screen avatar, relative to the avatar; a hat without
// a placement has scale 0 (invisible).
struct HatPlacement {
    float X = 0;
    float Y = 0;
    float Scale = 0;
};

// The hat and pet looks the screens draw. The customization manager, built
// above the HUD, installs itself for as long as it lives; while none is
// installed the screens draw no hats or pets. Main thread only.
class AvatarLooks {
  public:
    virtual ~AvatarLooks() = default;

    static AvatarLooks* Current();
    // `looks` is not owned; null removes the installed one.
    static void SetCurrent(AvatarLooks* looks);

    // Indices count from 0 (hat number − 1, pet number − 1).
    virtual std::string GetSpriteForHat(int hatIndex) const = 0;
    virtual HatPlacement GetScreenTransformForHat(int hatIndex) const = 0;
    virtual std::string GetSpriteForPet(int petIndex) const = 0;
};

}  // namespace vexor::hud

#pragma once

#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"

namespace vexor::hud {

// A screen avatar (start and end screens, meeting cards, ejection): switches
// the picture between its living and its ghost sprite and shows or hides its
// layers "Mask", "Gloves", "Hat" and "Pet" (children of that name; a missing
// one is skipped). The picture is the node's Image.
class AvatarHelper : public engine::Behaviour {
  public:
    enum class CurrentState : int { Ghost = 0, Human = 1 };

    static constexpr std::string_view kNormalSprite = "avatar";
    static constexpr std::string_view kGhostSprite = "ghost";

    // Only from Human: hides the mask and gloves and shows the ghost sprite.
    void ToGhost();
    // Only from Ghost: the reverse.
    void ToHuman();
    void ShowGloves(bool show);
    void ShowMask(bool show);
    void ShowHat(bool show);
    void ShowPet(bool show);

    CurrentState State = CurrentState::Human;
    int HatNumber = 0;
    int PetNumber = 0;
    std::string _ghostSprite{kGhostSprite};
    std::string _normalSprite{kNormalSprite};

  private:
    void ShowLayer(std::string_view name, bool show);
    void UseSprite(const std::string& sprite);
};

}  // namespace vexor::hud

/*
 * Switches a screen avatar between its living and ghost pictures, with State as the guard that
 * makes a repeated call do nothing. Hat and pet layers keep their visibility, as neither switch
 * touches them.
 */
#include "hud/AvatarHelper.h"

#include "engine/scene/Node.h"
#include "engine/ui/Image.h"

namespace vexor::hud {

void AvatarHelper::ToGhost() {
    if (State != CurrentState::Human)
        return;
    ShowMask(false);
    ShowGloves(false);
    UseSprite(_ghostSprite);
    State = CurrentState::Ghost;
}

void AvatarHelper::ToHuman() {
    if (State != CurrentState::Ghost)
        return;
    // Both layers come back even if ShowMask or ShowGloves had hidden them before the avatar
    // became a ghost.
    ShowMask(true);
    ShowGloves(true);
    UseSprite(_normalSprite);
    State = CurrentState::Human;
}

void AvatarHelper::ShowGloves(bool show) {
    ShowLayer("Gloves", show);
}

void AvatarHelper::ShowMask(bool show) {
    ShowLayer("Mask", show);
}

void AvatarHelper::ShowHat(bool show) {
    ShowLayer("Hat", show);
}

void AvatarHelper::ShowPet(bool show) {
    ShowLayer("Pet", show);
}

void AvatarHelper::ShowLayer(std::string_view name, bool show) {
    if (engine::Node* layer = GetNode().FindChild(name))
        layer->SetActive(show);
}

void AvatarHelper::UseSprite(const std::string& sprite) {
    if (auto* image = GetNode().GetComponent<engine::Image>())
        image->sprite = sprite;
}

}  // namespace vexor::hud

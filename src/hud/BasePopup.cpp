/*
 * Shows and hides a popup through its node; the base ignores popup data.
 */
#include "hud/BasePopup.h"

namespace vexor::hud {

void BasePopup::Show() {
    GetNode().SetActive(true);
}

void BasePopup::Hide() {
    GetNode().SetActive(false);
}

void BasePopup::Initialize(std::shared_ptr<PopupData>) {}

}  // namespace vexor::hud

/*
 * Opens the generic popup for both router notices through one helper; a notice that comes while
 * there is no popup manager is dropped, not kept for later.
 */
#include "app/RouterNoticePopups.h"

#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"

namespace vexor::app {

namespace {

void OpenGeneric(const std::shared_ptr<hud::GenericPopup::Data>& data) {
    if (auto* popups = hud::PopupManager::i())
        popups->Open(hud::PopupManager::Popup::Generic, data);
}

}  // namespace

void RouterNoticePopups::ShowUpdateRequired() {
    OpenGeneric(hud::GenericPopup::UpdateData());
}

void RouterNoticePopups::ShowServerError() {
    OpenGeneric(hud::GenericPopup::ServerErrorData());
}

}  // namespace vexor::app

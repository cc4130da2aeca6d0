/*
 * Shows an Error popup with optional texts through the popup manager, and does nothing when there
 * is no manager.
 */
#include "frontend/ErrorPopup.h"

#include <memory>
#include <utility>

#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"

namespace vexor::frontend {

using hud::PopupManager;

void ShowErrorPopup(std::optional<std::string> header, std::optional<std::string> message) {
    auto* popups = PopupManager::i();
    if (!popups)
        return;
    auto data = std::make_shared<hud::GenericPopup::Data>(hud::GenericPopupType::Error,
                                                          std::move(header), std::move(message));
    // The manager is looked up again on the click, since the one that opened the popup may be gone
    // by then.
    data->OnClickYes = [](hud::GenericPopup&) {
        if (auto* open = PopupManager::i())
            open->Close(PopupManager::Popup::Generic);
    };
    popups->Open(PopupManager::Popup::Generic, std::move(data));
}

}  // namespace vexor::frontend

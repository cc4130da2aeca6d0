/*
 * Turns the transport's failures into generic popups. The popup manager is looked up on each call,
 * and without one the popup is silently dropped.
 */
#include "app/TransportPopupsAdapter.h"

#include <memory>
#include <string>

#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"

namespace vexor::app {

using hud::GenericPopup;
using hud::PopupManager;

namespace {

void OpenGeneric(std::shared_ptr<GenericPopup::Data> data) {
    if (auto* popups = PopupManager::i())
        popups->Open(PopupManager::Popup::Generic, std::move(data));
}

// Copies the text, since the popup data can outlive the caller's view; an absent text stays absent
// rather than becoming empty.
std::optional<std::string> Owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

}  // namespace

void TransportPopupsAdapter::ShowJoinFailed(std::optional<std::string_view> header,
                                            std::optional<std::string_view> message) {
    auto data = std::make_shared<GenericPopup::Data>(hud::GenericPopupType::Error, Owned(header),
                                                     Owned(message));
    // Captures nothing: the application and the popup manager are looked up at the click, and
    // either may be gone by then.
    data->OnClickYes = [](GenericPopup&) {
        if (auto* app = engine::Application::Current())
            app->Scenes().Load("MainMenu");
        if (auto* popups = PopupManager::i())
            popups->Close(PopupManager::Popup::Generic);
    };
    OpenGeneric(std::move(data));
}

void TransportPopupsAdapter::ShowDisconnected(std::string_view reason) {
    // Runs even when no popup manager exists to show the popup.
    if (_onDisconnected)
        _onDisconnected();
    OpenGeneric(std::make_shared<GenericPopup::Data>(hud::GenericPopupType::Disconnected,
                                                     std::nullopt, std::string(reason)));
}

}  // namespace vexor::app

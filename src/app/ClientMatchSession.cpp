/*
 * Serves the match by passing its questions and requests on to the client's global managers. Apart
 * from the router call, which is static, each method looks its manager up anew and keeps no
 * pointer, so the object has no state and works before a manager exists: questions then answer 0,
 * an empty string or false, and requests do nothing.
 */
#include "app/ClientMatchSession.h"

#include "frontend/UserManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "net/game/UDPManager.h"
#include "net/router/Network.h"

namespace vexor::app {

using frontend::UserManager;
using hud::GenericPopup;
using hud::PopupManager;
using net::game::UDPManager;

std::uint8_t ClientMatchSession::LocalPlayerNumber() const {
    auto* user = UserManager::i();
    // 0 is also the answer while there is no account manager, so it does not prove that a number
    // was assigned.
    return user ? user->GetGameInfo().PlayerNumber : 0;
}

std::string ClientMatchSession::LocalProfileName() const {
    auto* user = UserManager::i();
    return user ? user->CurrentUser.Name : std::string();
}

std::string ClientMatchSession::JoinedRoomID() const {
    auto* user = UserManager::i();
    return user ? user->JoinedRoomID : std::string();
}

bool ClientMatchSession::TransportExists() const {
    return UDPManager::i() != nullptr;
}

void ClientMatchSession::DisconnectTransport() {
    if (auto* transport = UDPManager::i())
        transport->DisconnectFromServer();
}

void ClientMatchSession::StartReplay(float startDelay, float repeatRate) {
    if (auto* transport = UDPManager::i())
        transport->StartReplay(startDelay, repeatRate);
}

void ClientMatchSession::CloseRouterSession() {
    net::router::Network::Disconnect();
}

void ClientMatchSession::SetWaitPopupOpen(bool open) {
    auto* popups = PopupManager::i();
    if (!popups)
        return;
    if (open)
        popups->Open(PopupManager::Popup::Wait);
    else
        popups->Close(PopupManager::Popup::Wait);
}

void ClientMatchSession::ShowKickedPopup(std::string_view header, std::string_view message,
                                         std::function<void()> onConfirm) {
    auto data = std::make_shared<GenericPopup::Data>(hud::GenericPopupType::Error,
                                                     std::string(header), std::string(message));
    // The popup passes itself to its handler; the wrapper drops that argument and checks for an
    // empty callback, because calling an empty std::function throws.
    data->OnClickYes = [onConfirm = std::move(onConfirm)](GenericPopup&) {
        if (onConfirm)
            onConfirm();
    };
    // Without a popup manager the data is discarded and onConfirm does not run.
    if (auto* popups = PopupManager::i())
        popups->Open(PopupManager::Popup::Generic, std::move(data));
}

}  // namespace vexor::app

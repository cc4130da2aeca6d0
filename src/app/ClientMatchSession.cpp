#include "match/ClientMatchSession.h"

#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "frontend/UserManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "match/GameplayManager.h"
#include "match/World.h"
#include "net/game/UDPManager.h"
#include "net/router/Network.h"
#include "schema/game_generated.h"

namespace vexor::match {

using frontend::UserManager;
using hud::GenericPopup;
using hud::PopupManager;
using net::game::UDPManager;

namespace {

void OpenGeneric(std::shared_ptr<GenericPopup::Data> data) {
    if (auto* popups = PopupManager::i())
        popups->Open(PopupManager::Popup::Generic, data);
}

void LoadMainMenu() {
    if (auto* app = engine::Application::Current())
        app->Scenes().Load("MainMenu");
}

}  // namespace

std::uint8_t ClientMatchSession::LocalPlayerNumber() const {
    auto* user = UserManager::i();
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
    data->OnClickYes = [onConfirm = std::move(onConfirm)](GenericPopup&) {
        if (onConfirm)
            onConfirm();
    };
    OpenGeneric(std::move(data));
}

bool TransportMatchGateway::HasMatch() const {
    return GameplayManager::i() != nullptr;
}

void TransportMatchGateway::OnMessage(protocol::GameUDPEndpoints endpoint,
                                      std::span<const std::uint8_t> payload,
                                      std::uint16_t sequenceID) {
    if (auto* gm = GameplayManager::i())
        gm->OnMessage(endpoint, payload, sequenceID);
}

void TransportMatchGateway::OnJoinAccepted(const UDPPackets::JoinMatchAck& answer) {
    if (auto* user = UserManager::i())
        user->SaveGameInfo(answer.PlayerIndex(), answer.RoomID() ? answer.RoomID()->str() : "");
    auto* gm = GameplayManager::Make();
    if (!gm)
        return;
    MatchHooks hooks = _hooks;
    hooks.world = World::i();
    gm->SetHooks(hooks);
    gm->ApplyJoinAnswer(answer);
}

void TransportPopupsAdapter::ShowJoinFailed(std::optional<std::string_view> header,
                                            std::optional<std::string_view> message) {
    auto toString = [](std::optional<std::string_view> text) {
        return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
    };
    auto data = std::make_shared<GenericPopup::Data>(hud::GenericPopupType::Error, toString(header),
                                                     toString(message));
    data->OnClickYes = [](GenericPopup&) {
        LoadMainMenu();
        if (auto* popups = PopupManager::i())
            popups->Close(PopupManager::Popup::Generic);
    };
    OpenGeneric(std::move(data));
}

void TransportPopupsAdapter::ShowDisconnected() {
    OpenGeneric(GenericPopup::DisconnectedData());
}

}  // namespace vexor::match

/*
 * Keeps the player's account state and exchanges profile and matchmaking messages with the router.
 * A router acknowledgement triggers the profile request, whose answer fills CurrentUser and
 * announces GameLoaded. Room requests go to the matchmaker; a NewGame answer starts the game
 * server connection and the scene load, while a FindRoom answer ends in an error popup. Requests
 * are built as FlatBuffers, and OnMessage routes the answers by endpoint.
 */
#include "frontend/UserManager.h"

#include <flatbuffers/flatbuffers.h>

#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Settings.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "net/game/UDPManager.h"
#include "net/router/Network.h"
#include "net/router/PlatformManager.h"
#include "protocol/ReadVerified.h"
#include "schema/router_generated.h"

namespace vexor::frontend {

namespace {

constexpr std::string_view kTag = "account";

namespace Endpoints = net::router::Endpoints;
using net::router::Network;
namespace Services = net::router::Services;
using Popup = hud::PopupManager::Popup;

// FlatBuffers gives a null pointer for a string field the sender left out; it becomes an empty
// string here.
std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Borrows the builder's memory without copying, so the builder must be finished first and must
// outlive the use of the span.
std::span<const std::uint8_t> Finished(const flatbuffers::FlatBufferBuilder& builder) {
    return {builder.GetBufferPointer(), builder.GetSize()};
}

void Dispatch(std::string_view event) {
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(event);
}

}  // namespace

UserManager::FindRoomErrorText UserManager::FindRoomError(std::int32_t errorCode) {
    switch (errorCode) {
        case 2:
            return {"error", "Could not find room, Please check the invite code once!"};
        case 3:
            return {"sorry", "The room you are trying to join is already full."};
        case 4:
            return {"sorry", "The room you are trying to join has already started."};
        case 5:
        case 6:
            return {"oops!", "We are unable to serve your request!"};
        default:
            // Unknown codes leave header and message unset, and OnFindRoomFailed passes them on as
            // absent instead of inventing text.
            return {};
    }
}

void UserManager::Awake() {
    Singleton::Awake();
    // Only the instance the singleton settled on registers for messages, so a duplicate does not
    // take over the account role.
    if (i() == this)
        Network::SetAccount(this);
}

void UserManager::OnDestroy() {
    // Unregisters only when this is both the current instance and the registered account, so the
    // end of a duplicate leaves the live one receiving messages.
    if (i() == this && Network::Account() == this)
        Network::SetAccount(nullptr);
    Singleton::OnDestroy();
}

void UserManager::OnRouterAck() {
    // A repeated acknowledgement after the profile has loaded only announces it again; before
    // that, each one sends a new request.
    if (m_UserGetDone)
        Dispatch(core::EventNames::GameLoaded);
    else
        SendUserGet();
}

void UserManager::SendUserGet() {
    auto* platform = net::router::PlatformManager::Make();
    if (!platform)
        return;
    const std::string name = engine::Settings::Current().GetString(kDisplayNameKey);
    flatbuffers::FlatBufferBuilder builder(kRequestCapacity);
    // All strings are written before the table is begun, because FlatBuffers does not allow a
    // string to be created while a table is under construction.
    const auto nameOffset = builder.CreateString(name);
    const auto version = builder.CreateString(std::string(platform->GetBuildVersion()));
    const auto device = builder.CreateString(platform->GetDeviceID());
    Packets::UserGetBuilder request(builder);
    request.add_Name(nameOffset);
    request.add_OS(platform->GetPlatform());
    request.add_BuildVersion(version);
    request.add_DeviceID(device);
    builder.Finish(request.Finish());
    Network::Send(Services::User, Endpoints::UserGet, Finished(builder), 0);
}

void UserManager::UpdateUserName(std::string name) {
    // The new name shows locally at once, without waiting for the service. A later profile answer
    // replaces it with whatever name the service holds.
    CurrentUser.Name = std::move(name);
    flatbuffers::FlatBufferBuilder builder(kRequestCapacity);
    builder.Finish(Packets::CreateUpdateProfile(builder, builder.CreateString(CurrentUser.Name)));
    Network::Send(Services::User, Endpoints::UpdateProfile, Finished(builder), 0);
}

void UserManager::StartNewGame(std::int32_t vexorCount, bool isPrivate,
                               core::Game::Constants::ChatLanguage language) {
    flatbuffers::FlatBufferBuilder builder(kRequestCapacity);
    builder.Finish(Packets::CreateNewGame(builder, vexorCount, isPrivate,
                                          static_cast<std::int32_t>(language)));
    Network::Send(Services::MatchMaker, Endpoints::NewGame, Finished(builder), 0);
}

void UserManager::FindRoom(std::string_view roomID) {
    flatbuffers::FlatBufferBuilder builder(kFindRoomCapacity);
    // The size is passed along, so the view need not end in a null character.
    builder.Finish(
        Packets::CreateFindRoom(builder, builder.CreateString(roomID.data(), roomID.size())));
    Network::Send(Services::MatchMaker, Endpoints::FindRoom, Finished(builder), 0);
}

void UserManager::OnMessage(std::string_view endpoint, std::span<const std::uint8_t> payload) {
    // Answers for other endpoints are ignored. A FindRoom answer is always handled as a refusal;
    // the room assignment is handled under NewGame.
    if (endpoint == Endpoints::UserGet)
        OnUserGet(payload);
    else if (endpoint == Endpoints::NewGame)
        OnNewGame(payload);
    else if (endpoint == Endpoints::FindRoom)
        OnFindRoomFailed(payload);
}

void UserManager::OnUserGet(std::span<const std::uint8_t> payload) {
    const auto* answer =
        protocol::ReadVerified<Packets::UserGetResponse>(payload, "UserGetResponse");
    // An answer that fails verification changes nothing: m_UserGetDone stays as it was, so if no
    // profile has loaded yet the next acknowledgement asks again.
    if (!answer)
        return;
    m_UserGetDone = true;
    // Filled from a fresh User, so nothing of the previous profile lingers. If the answer has no
    // client settings, the rate-us switch keeps its default of true.
    User user;
    user.ID = Str(answer->ID());
    user.Name = Str(answer->Name());
    user.GameCode = Str(answer->GameCode());
    if (const auto* settings = answer->ClientSettings())
        user.ClientSettings.TimedRateUsPopupEnabled = settings->RateUsPopup();
    CurrentUser = std::move(user);
    engine::Settings& stored = engine::Settings::Current();
    // Writes the stored id only when it differs, sparing a settings write on every profile load.
    if (stored.GetString(Network::kUserIdKey) != CurrentUser.ID)
        stored.SetString(Network::kUserIdKey, CurrentUser.ID);
    Log::Info(kTag, "profile loaded: \"", CurrentUser.Name, "\"");
    // Announced after CurrentUser is replaced, so listeners read the new profile. The update
    // notice comes after it and does not hold it back.
    Dispatch(core::EventNames::GameLoaded);
    if (!answer->HasUpdate())
        return;
    Log::Info(kTag, "a newer client version exists");
    auto data = std::make_shared<hud::GenericPopup::Data>(
        hud::GenericPopupType::NewUpdate, std::nullopt,
        answer->UpdateMsg() ? std::optional<std::string>(answer->UpdateMsg()->str())
                            : std::nullopt);
    if (auto* popups = hud::PopupManager::i())
        popups->Open(Popup::Generic, std::move(data));
}

void UserManager::OnNewGame(std::span<const std::uint8_t> payload) {
    const auto* answer =
        protocol::ReadVerified<Packets::NewGameResponse>(payload, "NewGameResponse");
    if (!answer)
        return;
    auto* transport = net::game::UDPManager::Make();
    // Kept as a member and set before the event below, so listeners can read it here as well as
    // from the event.
    JoinedRoomID = Str(answer->RoomID());
    Log::Info(kTag, "room ", JoinedRoomID, " assigned; connecting to its game server");
    if (transport) {
        const auto* token = answer->ConnectToken();
        transport->SetUserId(CurrentUser.ID);
        // A missing token becomes an empty span. A present one points into the payload, so it is
        // valid only as long as the payload is.
        transport->ConnectToServer(token
                                       ? std::span<const std::uint8_t>(token->data(), token->size())
                                       : std::span<const std::uint8_t>{},
                                   answer->ServerTime());
    }
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(core::EventNames::StartGameLoad, JoinedRoomID);
}

void UserManager::OnFindRoomFailed(std::span<const std::uint8_t> payload) {
    const auto* answer = protocol::ReadVerified<Packets::FindRoomAck>(payload, "FindRoomAck");
    if (!answer)
        return;
    // Code 3, for example, gives the header "sorry" and the room-is-full message, while code 9
    // gives neither.
    const FindRoomErrorText text = FindRoomError(answer->ErrorCode());
    Log::Info(kTag, "the room could not be joined (code ", answer->ErrorCode(), ")");
    auto data = std::make_shared<hud::GenericPopup::Data>(
        hud::GenericPopupType::Error,
        text.Header ? std::optional<std::string>(*text.Header) : std::nullopt,
        text.Message ? std::optional<std::string>(*text.Message) : std::nullopt);
    // FindRoomFailed is sent only when the player confirms the popup, not when the answer arrives,
    // so listeners react after the message has been dismissed.
    data->OnClickYes = [](hud::GenericPopup&) {
        if (auto* popups = hud::PopupManager::i())
            popups->Close(Popup::Generic);
        Dispatch(core::EventNames::FindRoomFailed);
    };
    if (auto* popups = hud::PopupManager::i()) {
        // Closes the wait popup that the join button opened before the error takes its place.
        popups->Close(Popup::Wait);
        popups->Open(Popup::Generic, std::move(data));
    }
}

void UserManager::SaveGameInfo(std::uint8_t playerNumber, std::string roomID) {
    // Replaces both values together, so the player number always belongs to the room stored with
    // it.
    m_GameData = {playerNumber, std::move(roomID)};
}

}  // namespace vexor::frontend

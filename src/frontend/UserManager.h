#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/Constants.h"
#include "core/Singleton.h"
#include "frontend/User.h"
#include "frontend/UserGameData.h"
#include "net/router/RouterAccount.h"

namespace vexor::frontend {

// The account and matchmaking component: fetches the profile once the router
// accepted the client, changes the display name, asks the matchmaker for a
// room, hands the room's connect token to the game transport and remembers
// the room and player number the client got. Results reach the menus as bus
// events and popups. Main thread only.
class UserManager final : public core::Singleton<UserManager>, public net::router::RouterAccount {
  public:
    // Sent with the profile request; written nowhere in the client.
    static constexpr std::string_view kDisplayNameKey = "display_name";
    static constexpr std::size_t kRequestCapacity = 512;
    static constexpr std::size_t kFindRoomCapacity = 64;

    // The popup texts of a refused room; absent ones keep the popup's own.
    struct FindRoomErrorText {
        std::optional<std::string_view> Header;
        std::optional<std::string_view> Message;
    };
    static FindRoomErrorText FindRoomError(std::int32_t errorCode);

    User CurrentUser;
    // The room the matchmaker assigned; the match world joins it.
    std::string JoinedRoomID;

    // Every join acknowledgement: the first asks for the profile, later ones
    // only announce the profile already known.
    void OnRouterAck() override;
    void SendUserGet();
    // Shown at once; the server is not waited for.
    void UpdateUserName(std::string name);
    void StartNewGame(std::int32_t vexorCount, bool isPrivate,
                      core::Game::Constants::ChatLanguage language);
    // Joins a private room by its invite code.
    void FindRoom(std::string_view roomID);
    void OnMessage(std::string_view endpoint, std::span<const std::uint8_t> payload) override;

    bool IsUserGetDone() const { return m_UserGetDone; }
    void SaveGameInfo(std::uint8_t playerNumber, std::string roomID);
    const UserGameData& GetGameInfo() const { return m_GameData; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void OnUserGet(std::span<const std::uint8_t> payload);
    void OnNewGame(std::span<const std::uint8_t> payload);
    void OnFindRoomFailed(std::span<const std::uint8_t> payload);

    bool m_UserGetDone = false;
    UserGameData m_GameData;
};

}  // namespace vexor::frontend

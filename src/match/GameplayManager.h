#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/EventData.h"
#include "core/Singleton.h"
#include "match/GamePlayer.h"
#include "match/GameSettingsPOD.h"
#include "protocol/GameUDPEndpoints.h"

namespace UDPPackets {
struct JoinMatchAck;
struct OnlineGameSettings;
}  // namespace UDPPackets

namespace vexor::match {

// The client's model of the joined match and the dispatcher of every game
// message: it updates the model, calls the game scene's components (found
// through World::i() for each message, never kept) and announces the rest on
// the event bus. Made when the server accepts the join; a later join reuses
// it. Main thread only.
class GameplayManager : public core::Singleton<GameplayManager> {
  public:
    enum class State : std::int32_t {
        WaitingForPlayers = 0,
        Starting = 1,
        Playing = 2,
        Finished = 3
    };

    // A successful join answer: room flags, settings, state, then every
    // listed player (the local one first), then "g-rjs".
    void ApplyJoinAnswer(const UDPPackets::JoinMatchAck& answer);
    // Back to what a new manager holds, for the next room: the manager
    // itself lives on (a destroyed singleton is not made again).
    void ResetMatch();

    void SetGameDetails(int myPlayerNumber, std::string roomID,
                        const UDPPackets::OnlineGameSettings* gameSettings);
    const GameSettingsPOD& GetGameDetails() const { return GameSettings; }
    bool IsInGameChatAvailable() const;
    void AddPlayer(std::uint8_t number, std::uint8_t colorIndex, std::uint8_t hatIndex,
                   std::uint8_t petIndex, bool vexor, std::string name);
    const std::vector<GamePlayer>& GetPlayers() const { return PlayersList; }
    int GetNumPlayers() const { return static_cast<int>(PlayersList.size()); }
    GamePlayer* GetPlayer(int number);
    State GetState() const { return _gameState; }
    void SetState(State state) { _gameState = state; }
    bool isMinPlayerReached() const { return GetNumPlayers() >= GameSettings.MinPlayers; }

    // One received message; `buffer` holds its payload table (empty for the
    // kinds without one). A payload that does not verify changes nothing.
    void OnMessage(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> buffer,
                   std::uint16_t sequenceID);

    GameSettingsPOD GameSettings;
    std::vector<GamePlayer> PlayersList;
    int AliveVexorsCount = 0;
    std::shared_ptr<core::EventGameEndData> GameEndData;
    bool IsRoomPrivate = false;
    bool IsHost = false;

  private:
    void OnWorldState(std::span<const std::uint8_t> buffer, std::uint16_t sequenceID);
    void OnPlayerJoin(std::span<const std::uint8_t> buffer);
    void OnPlayerDisconnect(std::span<const std::uint8_t> buffer);
    void OnKickUser(std::span<const std::uint8_t> buffer);
    void OnGameStart(std::span<const std::uint8_t> buffer);
    void OnGameEnd(std::span<const std::uint8_t> buffer);
    void OnKillPlayer(std::span<const std::uint8_t> buffer);
    void OnPlayerCustomize(std::span<const std::uint8_t> buffer);
    void OnPlayerHatPetCustomize(std::span<const std::uint8_t> buffer);
    void OnCameraOrSensors(protocol::GameUDPEndpoints endpoint,
                           std::span<const std::uint8_t> buffer);
    void OnMeetingMessage(protocol::GameUDPEndpoints endpoint,
                          std::span<const std::uint8_t> buffer);
    void OnTaskOrSabotage(protocol::GameUDPEndpoints endpoint,
                          std::span<const std::uint8_t> buffer);
    void OnRoomControl(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> buffer);
    // Step 1 of a departure: too few players left cancels the countdown.
    void LeaveStartingIfBelowMinimum();
    std::uint8_t LocalPlayerNumber() const;
    void Dispatch(std::string_view name, const core::EventDataPtr& data);

    State _gameState = State::WaitingForPlayers;
    std::shared_ptr<core::EventWorldStateData> _worldState;
};

}  // namespace vexor::match

#pragma once

#include <string_view>

// Every event name of the bus, with the payload class its dispatch carries.
// "g-" match events, "ui-" screen events, "n-" network events.
namespace vexor::core::EventNames {

// EventWorldStateData: a world-state snapshot arrived.
inline constexpr std::string_view WorldStateReceived = "g-wsr";
// EventDataInt (player number): a player was added to the match's player list.
inline constexpr std::string_view PlayerJoined = "g-pj";
// EventPlayerDisconnectData: a player left the room or was kicked out.
inline constexpr std::string_view PlayerDisconnected = "g-pd";
// EventGameStartData: the game started; roles are known.
inline constexpr std::string_view GameStarted = "g-sg";
// EventGameEndData: the game is over; show the end screen.
inline constexpr std::string_view GameEnded = "g-eg";
// EventKillPlayerData: a player was killed.
inline constexpr std::string_view PlayerKilled = "g-pk";
// EventKillPlayerData with only PlayerNumber set: a player was ejected by vote.
inline constexpr std::string_view PlayerEjected = "g-pe";
// EventData: the world was reset for the next round.
inline constexpr std::string_view WorldReset = "g-pr";
// EventPlayerCustomizedData: a player's colour changed.
inline constexpr std::string_view PlayerCustomized = "g-pc";
// EventPlayerHatPetCustomizedData: a player's hat or pet changed.
inline constexpr std::string_view PlayerHatPetCustomized = "g-phpc";
// EventEnterVentData: a player entered a vent.
inline constexpr std::string_view EnterVent = "g-ven";
// EventNavigateToVentData: a player moved to another vent.
inline constexpr std::string_view NavigateToVent = "g-vng";
// EventExitVentData: a player left a vent.
inline constexpr std::string_view ExitVent = "g-vex";
// EventSensorTriggeredData: the local player came within reach of an object.
inline constexpr std::string_view SensorTriggerOn = "g-ston";
// EventSensorTriggeredData: an object went out of reach, or a task object
// stopped being usable.
inline constexpr std::string_view SensorTriggerOff = "g-stoff";
// EventDataInt (completed task id): task progress changed.
inline constexpr std::string_view TaskUpdated = "g-tu";
// No payload: a critical sabotage ended.
inline constexpr std::string_view CriticalSabotageEnded = "g-sc";
// No payload: the ejection screen finished.
inline constexpr std::string_view EjectionFinished = "g-ec";
// No payload: the meeting screen has closed.
inline constexpr std::string_view ChatUIHidden = "ui-cuh";
// No payload: the game start screen has closed.
inline constexpr std::string_view GameStartEndUIClosed = "ui-gseuc";
// EventDataString (the shareable room link): a link for the room is ready.
inline constexpr std::string_view ShareLinkReady = "ui-slr";
// EventDataString (room code): the app was opened through a room link.
inline constexpr std::string_view DeepLinkReceived = "ui-dlr";
// No payload: the game data has loaded; the menu may show the player.
inline constexpr std::string_view GameLoaded = "ui-gl";
// EventDataString (room id): a room was found; load the game scene.
inline constexpr std::string_view StartGameLoad = "ui-sgl";
// No payload: finding a room failed.
inline constexpr std::string_view FindRoomFailed = "ui-frf";
// No payload: the game connection is established.
inline constexpr std::string_view GameConnected = "n-usa";
// EventDataString (the join answer's message): joining the room succeeded.
inline constexpr std::string_view RoomJoinSucceeded = "g-rjs";
// EventDataString (the join answer's message): joining the room failed.
inline constexpr std::string_view RoomJoinFailed = "g-rjf";

}  // namespace vexor::core::EventNames

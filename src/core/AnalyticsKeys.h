#pragma once

#include <string_view>

// Every usage key logged through GameEvents. A key ending in "_" is a prefix
// completed by concatenation (numbers in decimal, no further separator).
namespace vexor::core::AnalyticsKeys {

inline constexpr std::string_view EnterLobby = "enter_lobby";
inline constexpr std::string_view ClientDisconnect = "client_disconnect";
inline constexpr std::string_view GameStart = "game_start";
inline constexpr std::string_view GameStartPlayers = "players";
inline constexpr std::string_view GameEndPrefix = "game_end_";
inline constexpr std::string_view GameEndReasonPrefix = "game_end_reason_";
// Completed by the join answer's message with every "-" replaced by "_".
inline constexpr std::string_view JoinFailedPrefix = "join_failed_";
inline constexpr std::string_view JoinFailedRoomId = "roomID";
inline constexpr std::string_view PlayerCustomize = "player_customize";
inline constexpr std::string_view LobbyChat = "lobby_chat";
inline constexpr std::string_view TaskStartPrefix = "task_start_";
// "task_complete_" + task id + "_subtask_" + sub-task number.
inline constexpr std::string_view TaskCompletePrefix = "task_complete_";
inline constexpr std::string_view TaskCompleteSubtask = "_subtask_";
inline constexpr std::string_view EnterVentPrefix = "enter_vent_";
inline constexpr std::string_view NavigateToVentPrefix = "navigate_to_vent_";
inline constexpr std::string_view ExitVentPrefix = "exit_vent_";
inline constexpr std::string_view KillPlayerPrefix = "kill_player_";
inline constexpr std::string_view MeetingCallEmergency = "meeting_call_emergency";
inline constexpr std::string_view MeetingCallReport = "meeting_call_report";
inline constexpr std::string_view MeetingMessages = "meeting_messages";
inline constexpr std::string_view MeetingVotes = "meeting_votes";
inline constexpr std::string_view SabotageStartPrefix = "sabotage_start_";
inline constexpr std::string_view PlayClicked = "play_clicked";
inline constexpr std::string_view RateUsClicked = "rateus_clicked";
inline constexpr std::string_view CreateClicked = "create_clicked";

}  // namespace vexor::core::AnalyticsKeys

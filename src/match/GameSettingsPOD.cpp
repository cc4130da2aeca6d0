/*
 * Flattens the settings table of a join answer into a plain struct that owns its data, so nothing
 * in it points into the message buffer afterwards. A null table takes the same path through a
 * table built on the spot.
 */
#include "match/GameSettingsPOD.h"

#include "schema/game_generated.h"

namespace vexor::match {

GameSettingsPOD GameSettingsPOD::From(std::string roomID,
                                      const UDPPackets::OnlineGameSettings* settings) {
    // Declared outside the if because settings may point into this builder's buffer until the last
    // field is read.
    flatbuffers::FlatBufferBuilder empty;
    if (!settings) {
        // A table created with no arguments stores no values of its own, so its accessors answer
        // with the schema's defaults.
        empty.Finish(UDPPackets::CreateOnlineGameSettings(empty));
        settings = flatbuffers::GetRoot<UDPPackets::OnlineGameSettings>(empty.GetBufferPointer());
    }
    GameSettingsPOD pod;
    pod.RoomID = std::move(roomID);
    pod.NumVexors = settings->NumVexors();
    pod.MaxPlayers = settings->MaxPlayers();
    pod.MinPlayers = settings->MinPlayers();
    pod.IdealWaitTimeInSeconds = settings->IdealWaitTimeInSeconds();
    pod.StartTimeInSeconds = settings->StartTimeInSeconds();
    pod.KillDistance = settings->KillDistance();
    pod.KillCooldownTime = settings->KillCooldownTime();
    pod.GameStartVexorActionCooldown = settings->GameStartVexorActionCooldown();
    pod.EmergencyMeetingVexorActionCooldown = settings->EmergencyMeetingVexorActionCooldown();
    // The names differ here: the message's wait time becomes the game-start cooldown, and its
    // cooldown time becomes the one between meetings.
    pod.GameStartEmergencyMeetingActionCooldown = settings->EmergencyMeetingWaitTime();
    pod.NextEmergencyMeetingActionCooldown = settings->EmergencyMeetingCooldownTime();
    pod.NumOfEmergencyMeetingPerUser = settings->MaxEmergencyMeetings();
    pod.MovementSpeed = static_cast<float>(settings->MovementSpeed());
    pod.PrivateRoomStartTimeInSeconds = settings->PrivateRoomStartTimeInSeconds();
    pod.CrewVisionRadius = static_cast<float>(settings->CrewVisionRadius());
    pod.VexorVisionRadius = static_cast<float>(settings->VexorVisionRadius());
    return pod;
}

}  // namespace vexor::match

#pragma once

#include <cstdint>
#include <string>

namespace UDPPackets {
struct OnlineGameSettings;
}

namespace vexor::match {

// The room's settings from the join answer, plus the room id. Whole seconds.
struct GameSettingsPOD {
    std::string RoomID;
    std::uint8_t NumVexors = 0;
    std::uint8_t MaxPlayers = 0;
    std::uint8_t MinPlayers = 0;
    std::uint8_t IdealWaitTimeInSeconds = 0;
    std::uint8_t StartTimeInSeconds = 0;
    std::uint8_t KillDistance = 0;
    std::uint8_t KillCooldownTime = 0;
    std::uint8_t GameStartVexorActionCooldown = 0;
    std::uint8_t EmergencyMeetingVexorActionCooldown = 0;
    std::uint8_t GameStartEmergencyMeetingActionCooldown = 0;
    std::uint8_t NextEmergencyMeetingActionCooldown = 0;
    std::uint8_t NumOfEmergencyMeetingPerUser = 0;
    float MovementSpeed = 0;
    std::uint8_t PrivateRoomStartTimeInSeconds = 0;
    float CrewVisionRadius = 6;
    float VexorVisionRadius = 10;

    // A copy of the message's settings; an absent table gives the schema's
    // defaults.
    static GameSettingsPOD From(std::string roomID, const UDPPackets::OnlineGameSettings* settings);
};

}  // namespace vexor::match

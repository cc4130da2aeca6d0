#include "server/game/RoomProfile.h"

namespace vexor::server::game {

RoomProfile RoomProfile::Normal() {
    RoomProfile p;
    auto& s = p.settings;
    s.NumVexors = 1;
    s.MaxPlayers = 10;
    s.MinPlayers = 4;
    s.IdealWaitTimeInSeconds = 30;
    s.StartTimeInSeconds = 5;
    s.KillDistance = 2;
    s.KillCooldownTime = 25;
    s.GameStartVexorActionCooldown = 10;
    s.EmergencyMeetingVexorActionCooldown = 15;
    s.EmergencyMeetingWaitTime = 15;
    s.EmergencyMeetingCooldownTime = 20;
    s.MaxEmergencyMeetings = 1;
    s.MovementSpeed = 5;
    s.PrivateRoomStartTimeInSeconds = 5;
    return p;
}

RoomProfile RoomProfile::Fast() {
    RoomProfile p = Normal();
    auto& s = p.settings;
    s.IdealWaitTimeInSeconds = 5;
    s.StartTimeInSeconds = 1;
    s.PrivateRoomStartTimeInSeconds = 1;
    s.KillCooldownTime = 1;
    s.GameStartVexorActionCooldown = 0;
    s.EmergencyMeetingVexorActionCooldown = 0;
    s.EmergencyMeetingWaitTime = 0;
    s.EmergencyMeetingCooldownTime = 0;
    s.MaxEmergencyMeetings = 3;
    p.timings.discussionSeconds = 1;
    p.timings.votingSeconds = 2;
    p.timings.meetingScreenSeconds = 0.5;
    p.timings.endGraceSeconds = 0.5;
    p.timings.emptyRoomSeconds = 10;
    return p;
}

std::optional<RoomProfile> RoomProfile::Named(std::string_view name) {
    if (name == "normal")
        return Normal();
    if (name == "fast")
        return Fast();
    return std::nullopt;
}

}  // namespace vexor::server::game

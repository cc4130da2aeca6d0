/*
 * Supplies the presets of a room's settings and server timings, and works out how long a meeting's
 * result screens last. The quick preset starts from the normal one and overrides part of it, so a
 * change to a normal value carries over unless the quick preset sets that field itself.
 */
#include "server/game/RoomProfile.h"

#include <algorithm>

namespace vexor::server::game {

double RoomTimings::ResultScreenSeconds(std::span<const int8_t> votes) const {
    // Entry 0 belongs to no player, so counting starts at entry 1; the empty check keeps begin() +
    // 1 from running past the end. With the default timings, votes {0, 2, 0, 1} hold two cast
    // votes, giving 11 + 0.5 * 2 = 12 seconds.
    const auto cast = votes.empty() ? 0
                                    : std::count_if(votes.begin() + 1, votes.end(),
                                                    [](int8_t v) { return v != 0; });
    return meetingScreenSeconds + meetingScreenSecondsPerVote * static_cast<double>(cast);
}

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
    p.timings.meetingScreenSecondsPerVote = 0;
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

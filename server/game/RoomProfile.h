#pragma once

#include <optional>
#include <string_view>

#include "server/game/Messages.h"

namespace vexor::server::game {

// Server-side timings and ranges that the client never sees.
struct RoomTimings {
    int discussionSeconds = 30;  // TimeToVote of a meeting
    int votingSeconds = 30;
    // From VotingResult until play resumes and cooldowns restart: a lower
    // bound of the client's tally, ejection and closing screens.
    double meetingScreenSeconds = 8;
    double endGraceSeconds = 5;     // from GameEnd until the room closes
    double emptyRoomSeconds = 120;  // a room nobody is in closes after this
    // Added to every reach and to the kill distance: the server's position
    // trails the client's prediction by the inputs still in flight.
    float reachSlack = 1.0f;
};

// A room's settings (sent to clients) plus its server timings.
struct RoomProfile {
    GameSettings settings;
    RoomTimings timings;

    // Real play.
    static RoomProfile Normal();
    // Short countdowns, discussions and votes, for tests and demos.
    static RoomProfile Fast();
    // "normal" or "fast".
    static std::optional<RoomProfile> Named(std::string_view name);
};

}  // namespace vexor::server::game

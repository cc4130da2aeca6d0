#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "server/game/Messages.h"

namespace vexor::server::game {

// Server-side timings and ranges that the client never sees.
struct RoomTimings {
    int discussionSeconds = 30;  // TimeToVote of a meeting
    int votingSeconds = 30;
    // From VotingResult until play resumes and cooldowns restart: as long as
    // the client's screens after the result: 2 s before the tally, 3 s before
    // the ejection screen, its 4 s animation and 2 s until the screen closes,
    // plus half a second for each vote cast (one voter marker each).
    double meetingScreenSeconds = 11;
    double meetingScreenSecondsPerVote = 0.5;
    double endGraceSeconds = 5;     // from GameEnd until the room closes
    double emptyRoomSeconds = 120;  // a room nobody is in closes after this
    // Added to every reach and to the kill distance: the server's position
    // trails the client's prediction by the inputs still in flight.
    float reachSlack = 1.0f;

    // The result screens of a meeting with these votes (indexed by voter
    // number; 0 for no vote).
    double ResultScreenSeconds(std::span<const int8_t> votes) const;
};

// A room's settings (sent to clients) plus its server timings.
struct RoomProfile {
    GameSettings settings;
    RoomTimings timings;

    // Real play.
    static RoomProfile Normal();
    // Short countdowns, discussions, votes and result screens, for tests and
    // demos.
    static RoomProfile Fast();
    // "normal" or "fast".
    static std::optional<RoomProfile> Named(std::string_view name);
};

}  // namespace vexor::server::game

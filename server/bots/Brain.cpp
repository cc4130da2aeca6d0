/*
 * Times a bot's vote and chat line in meetings and leaves the rest of the game to the role's Play.
 * Hear only sets deadlines, with -1 for none, and Step acts once they pass, so both need the same
 * clock.
 */
#include "server/bots/Brain.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vexor::server::bots {

void Brain::Hear(const RoomEvent& event, double now) {
    switch (event.kind) {
        case RoomEvent::Kind::MeetingCalled:
            _voteAt = -1;
            _chatAt = Uniform(0, 1) < kChatty ? now + Uniform(0.2, 1.0) : -1;
            return;
        case RoomEvent::Kind::VotingStarted:
            // A 30 second vote gives a delay of 0.2 to 12 seconds; the 0.3 keeps the range's upper
            // end above its lower one when voting is very short.
            _voteAt = now + Uniform(0.2, std::max(0.3, event.seconds * 0.4));
            return;
        case RoomEvent::Kind::MeetingOver:
            _voteAt = -1;
            _chatAt = -1;
            _resumeAt = now + kAfterMeeting;
            return;
        default:
            return;
    }
}

void Brain::Step(double now) {
    if (Room().meeting) {
        if (_chatAt >= 0 && now >= _chatAt)
            Chat();
        if (_voteAt >= 0 && now >= _voteAt)
            Vote();
        return;
    }
    if (now >= _resumeAt)
        Play(now);
}

void Brain::Vote() {
    // Cleared before the check, so a dead bot's deadline is used up too instead of firing every
    // step.
    _voteAt = -1;
    if (Room().Alive())
        Requests().Vote(Room().me, Suspect());
}

void Brain::Chat() {
    static constexpr std::array<std::string_view, 6> kLines = {
        "I was in Reactor", "Where?", "Skip", "I was doing tasks", "Who?", "Not me"};
    _chatAt = -1;
    // 0.999 * 6 truncates to 5, the last line; an upper end of 1 could index past the array.
    if (Room().Alive())
        Requests().Say(Room().me,
                       kLines[static_cast<std::size_t>(Uniform(0, 0.999) * kLines.size())]);
}

}  // namespace vexor::server::bots

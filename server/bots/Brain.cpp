#include "server/bots/Brain.h"

#include <algorithm>

namespace vexor::server::bots {

void Brain::Hear(const RoomEvent& event, double now) {
    switch (event.kind) {
        case RoomEvent::Kind::MeetingCalled:
            _voteAt = -1;
            return;
        case RoomEvent::Kind::VotingStarted:
            _voteAt = now + Uniform(0.2, std::max(0.3, event.seconds * 0.4));
            return;
        case RoomEvent::Kind::MeetingOver:
            _voteAt = -1;
            _resumeAt = now + kAfterMeeting;
            return;
        default:
            return;
    }
}

void Brain::Step(double now) {
    if (Room().meeting) {
        if (_voteAt >= 0 && now >= _voteAt)
            Vote();
        return;
    }
    if (now >= _resumeAt)
        Play(now);
}

void Brain::Vote() {
    _voteAt = -1;
    if (Room().Alive())
        Requests().Vote(Room().me, Suspect());
}

}  // namespace vexor::server::bots

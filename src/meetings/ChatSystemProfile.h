#pragma once

#include <string>
#include <vector>

namespace vexor::meetings {

// A player's state as meetings see it.
enum class ProfileStatus : int {
    Alive = 1,
    RecentDeath = 2,  // died since the previous meeting
    Dead = 3,
    Left = 4,
    Ejected = 5,
};

// One player of a meeting, rebuilt at every meeting.
struct ChatSystemProfile {
    int PlayerNumber = 0;
    std::string PlayerName;
    int Color = 0;
    int HatNumber = 0;  // 0: no hat, else hat index + 1
    ProfileStatus Status = ProfileStatus::Alive;
    bool Self = false;
    bool Reporter = false;
    // The reported body, or the second player of an emergency banner.
    bool KilledPerson = false;

    // The local player first, then by status, then by number.
    bool CompareTo(const ChatSystemProfile& other) const;
};

void SortByLogic(std::vector<ChatSystemProfile>& profiles);

}  // namespace vexor::meetings

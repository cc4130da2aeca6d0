/*
 * Orders a meeting's profiles by comparing tuples: !Self puts the local player first, since false
 * sorts before true, and the stable sort keeps equal profiles in order.
 */
#include "meetings/ChatSystemProfile.h"

#include <algorithm>
#include <tuple>

namespace vexor::meetings {

bool ChatSystemProfile::CompareTo(const ChatSystemProfile& other) const {
    return std::tuple(!Self, static_cast<int>(Status), PlayerNumber) <
           std::tuple(!other.Self, static_cast<int>(other.Status), other.PlayerNumber);
}

void SortByLogic(std::vector<ChatSystemProfile>& profiles) {
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const auto& a, const auto& b) { return a.CompareTo(b); });
}

}  // namespace vexor::meetings

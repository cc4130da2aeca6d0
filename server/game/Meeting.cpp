/*
 * Counts ballots and moves one meeting from discussion to voting to its result. The match supplies
 * the tick at which each phase ends. Vote fills a per-player array, and Votes hands it out in the
 * indexed form that Tally counts.
 */
#include "server/game/Meeting.h"

#include <algorithm>

namespace vexor::server::game {

std::optional<uint8_t> Tally(std::span<const int8_t> votes, std::span<const uint8_t> candidates) {
    auto count = [&](int candidate) {
        return std::count_if(votes.begin() + std::min<std::size_t>(1, votes.size()), votes.end(),
                             [candidate](int8_t v) { return v == candidate; });
    };
    // Starting at 0 makes everyone tie when no votes were cast, so nobody is ejected. With votes
    // {0, 3, 3, -1} and candidate 3, player 3 has two and the skip one, so 3 is returned.
    std::ptrdiff_t highest = 0;
    std::vector<int> leaders;
    auto consider = [&](int candidate) {
        auto n = count(candidate);
        if (n > highest) {
            highest = n;
            leaders = {candidate};
        } else if (n == highest) {
            leaders.push_back(candidate);
        }
    };
    for (uint8_t c : candidates)
        consider(c);
    consider(-1);
    if (leaders.size() != 1 || leaders.front() <= 0)
        return std::nullopt;
    return static_cast<uint8_t>(leaders.front());
}

void Meeting::StartVoting(uint64_t votingEnds) {
    _phase = Phase::Voting;
    _phaseEnds = votingEnds;
}

void Meeting::ShowResult(uint64_t resumeAt) {
    _phase = Phase::Result;
    _phaseEnds = resumeAt;
}

bool Meeting::Vote(uint8_t voter, int8_t choice) {
    // The range test must come before Bit and the array write.
    if (_phase != Phase::Voting || voter >= _choices.size() || (_voted & Bit(voter)))
        return false;
    _voted |= Bit(voter);
    _choices[voter] = choice;
    return true;
}

std::vector<int8_t> Meeting::Votes(uint8_t highestNumber) const {
    auto last = std::min<std::size_t>(highestNumber, _choices.size() - 1);
    return {_choices.begin(), _choices.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

}  // namespace vexor::server::game

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "server/game/Roster.h"

namespace vexor::server::game {

// The client's tally: a single leader among the players and the skip is
// ejected when it is a player; a tie, a skip majority or no votes at all eject
// nobody. `votes` is indexed by voter number (index 0 carries no vote):
// the voted player, -1 for a skip, 0 for no vote.
std::optional<uint8_t> Tally(std::span<const int8_t> votes, std::span<const uint8_t> candidates);

// One meeting from its call to the moment play resumes. Times are simulation
// ticks; the match advances the phases.
class Meeting {
  public:
    enum class Phase { Discussion, Voting, Result };

    explicit Meeting(uint64_t discussionEnds) : _phaseEnds(discussionEnds) {}

    Phase phase() const { return _phase; }
    uint64_t PhaseEnds() const { return _phaseEnds; }
    void StartVoting(uint64_t votingEnds);
    void ShowResult(uint64_t resumeAt);

    // Records a vote; false when the voter already voted or voting is not on.
    bool Vote(uint8_t voter, int8_t choice);
    bool AllVoted(PlayerMask living) const { return (living & ~_voted) == 0; }
    // The result vector up to `highestNumber`.
    std::vector<int8_t> Votes(uint8_t highestNumber) const;

  private:
    Phase _phase = Phase::Discussion;
    uint64_t _phaseEnds;
    PlayerMask _voted = 0;
    std::array<int8_t, Roster::kMaxPlayers + 1> _choices{};
};

}  // namespace vexor::server::game

#pragma once

#include <cstdint>
#include <optional>

#include "server/bots/BotKnowledge.h"
#include "server/bots/BotRandom.h"
#include "server/bots/Mover.h"
#include "server/bots/Outbox.h"
#include "server/bots/RoomEvent.h"
#include "server/bots/RoomState.h"

namespace vexor::server::bots {

// How a bot plays: at the load runs' quick pace, or as a fair person would in
// a room with a human (tasks take a panel's time, no meetings without a
// reason, a Vexor that fakes tasks and kills only unseen).
enum class Pace { Quick, Human };

// What a brain reads and acts through; every part outlives the brain.
struct BrainParts {
    const RoomState& room;
    const BotKnowledge& knowledge;
    Mover& mover;
    Outbox& outbox;
    BotRandom& random;
    Pace pace = Pace::Quick;
};

// How a bot plays once the game started, one step at a time on the room it
// sees. The base sits through meetings the same for every role: it votes a
// moment after voting opens and waits out the result screens; the rest of
// the game is the role's (AgentBrain, VexorBrain). Alive, it now and then
// says a canned line in a meeting's discussion.
class Brain {
  public:
    static constexpr double kAfterMeeting = 1.0;   // the result and ejection screens
    static constexpr double kAnswerTimeout = 2.0;  // a request without answer is given up
    static constexpr double kChatty = 0.6;         // of the meetings a bot says a line in

    explicit Brain(BrainParts parts) : _parts(parts) {}
    virtual ~Brain() = default;
    Brain(const Brain&) = delete;
    Brain& operator=(const Brain&) = delete;

    // One event of the messages read since the last step, in order.
    virtual void Hear(const RoomEvent& event, double now);
    // Steers the mover and sends requests for this step.
    void Step(double now);

  protected:
    const RoomState& Room() const { return _parts.room; }
    const BotKnowledge& Knowledge() const { return _parts.knowledge; }
    Mover& Movement() { return _parts.mover; }
    Outbox& Requests() { return _parts.outbox; }
    double Uniform(double lo, double hi) { return _parts.random.Uniform(lo, hi); }
    // When play goes on after the last meeting.
    double ResumeAt() const { return _resumeAt; }
    bool HumanPace() const { return _parts.pace == Pace::Human; }

  private:
    // The game outside meetings.
    virtual void Play(double now) = 0;
    // Whom this bot votes out; a skip without one.
    virtual std::optional<uint8_t> Suspect() const { return std::nullopt; }
    void Vote();
    void Chat();

    BrainParts _parts;
    double _voteAt = -1;
    double _chatAt = -1;
    double _resumeAt = 0;
};

}  // namespace vexor::server::bots

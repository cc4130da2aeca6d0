#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/game/Match.h"
#include "server/game/Rng.h"

namespace vexor::server::game {

enum class RoomState { WaitingForPlayers = 0, Starting = 1, Playing = 2, Finished = 3, Closed };

struct RoomOptions {
    std::string id;
    RoomProfile profile;
    bool isPrivate = false;
    uint64_t seed = 1;
    // The matchmaker's chat-language flag; the room only keeps it for queries.
    int language = 0;
};

// One room from the first join to its closing: the lobby (joins, leaves,
// customization, host controls, start countdowns) and then its match. Pure
// and deterministic: time comes in as seconds, the simulation advances in
// fixed 60 Hz ticks, and everything to send collects in the outbox.
class Room {
  public:
    // Catalogue, layout and movement outlive the room.
    Room(RoomOptions options, const Catalogue& catalogue, const StationLayout& layout,
         Movement& movement, double now);

    const std::string& Id() const { return _options.id; }
    RoomState State() const { return _state; }
    bool IsPrivate() const { return _options.isPrivate; }
    int Language() const { return _options.language; }
    double CreatedAt() const { return _origin; }
    bool IsFull() const;
    bool IsStarted() const { return _state >= RoomState::Playing; }
    bool IsClosed() const { return _state == RoomState::Closed; }
    std::size_t PlayerCount() const { return _roster.PresentCount(); }
    uint8_t Host() const { return _host; }
    const GameSettings& Settings() const { return _options.profile.settings; }
    const Roster& Players() const { return _roster; }
    const Match* CurrentMatch() const { return _match.get(); }

    // A join the registry already matched to this room. Returns the player's
    // number, or the refusal ("room-full", "room-started") already queued as
    // the answer in `refusal`.
    std::optional<uint8_t> Join(const std::string& userId, const std::string& name,
                                out::JoinMatchAck& refusal);
    Verdict Receive(uint8_t player, const ClientMessage& message);
    // The player's connection is gone (timeout, disconnect, or dropped).
    void Leave(uint8_t player);
    // Runs every simulation tick due by `now`.
    void Update(double now);

    std::vector<Outgoing> TakeOutbox() { return _outbox.Take(); }
    // Kicked players, whose connections the owner should close.
    std::vector<uint8_t> TakeEvictions();

  private:
    Verdict Lobby(Player& sender, const ClientMessage& message);
    Verdict Customize(Player& sender, uint8_t color);
    Verdict HatPet(Player& sender, uint8_t hat, uint8_t pet);
    Verdict HostStart(Player& sender);
    Verdict Toggle(Player& sender);
    Verdict Kick(Player& sender, int32_t target);
    Verdict LobbyChat(Player& sender, const std::string& text);
    void Tick();
    void MoveAvatars();
    void BroadcastWorld();
    void CheckCountdown();
    void StartCountdown(int seconds);
    void StartGame();
    void FinishIfDecided();
    void SwitchHostIfGone(uint8_t leaving);
    bool InLobby() const { return _state <= RoomState::Starting; }
    uint64_t NowMs() const;

    RoomOptions _options;
    const Catalogue& _catalogue;
    const StationLayout& _layout;
    Movement& _movement;
    Rng _rng;
    Roster _roster;
    Outbox _outbox;
    RoomState _state = RoomState::WaitingForPlayers;
    uint8_t _host = 0;
    std::unique_ptr<Match> _match;
    std::vector<uint8_t> _evictions;
    double _origin;
    uint64_t _tick = 0;
    std::optional<uint64_t> _countdownEnds;
    std::optional<uint64_t> _closeAt;
    std::optional<uint64_t> _emptySince = 0;
};

}  // namespace vexor::server::game

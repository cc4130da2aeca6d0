#include "server/game/Room.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <type_traits>
#include <utility>

#include "common/Log.h"
#include "server/game/Refusals.h"
#include "server/game/Ticks.h"

namespace vexor::server::game {

namespace {

constexpr const char* kTag = "room";

}  // namespace

Room::Room(RoomOptions options, const Catalogue& catalogue, const StationLayout& layout,
           Movement& movement, double now)
    : _options(std::move(options)),
      _catalogue(catalogue),
      _layout(layout),
      _movement(movement),
      _rng(_options.seed),
      _origin(now) {
    auto& s = _options.profile.settings;
    s.MaxPlayers = std::clamp<uint8_t>(s.MaxPlayers, 1, Roster::kMaxPlayers);
    // The clients are told NumVexors, so that is what the start must deal: no
    // more than a full room allows, and the start waits for enough players
    // (a two-Vexor room starts at five) rather than dealing fewer.
    s.NumVexors = static_cast<uint8_t>(VexorCountFor(s.MaxPlayers, s.NumVexors));
    s.MinPlayers = static_cast<uint8_t>(std::max<int>(s.MinPlayers, PlayersFor(s.NumVexors)));
    _movement.SetLobbyBlockers(true);
}

bool Room::IsFull() const {
    return _roster.PresentCount() >= Settings().MaxPlayers;
}

uint64_t Room::NowMs() const {
    return static_cast<uint64_t>(
        std::llround((_origin + static_cast<double>(_tick) / kTickRate) * 1000));
}

std::optional<uint8_t> Room::Join(const std::string& userId, const std::string& name,
                                  out::JoinMatchAck& refusal) {
    refusal = {};
    refusal.RoomID = _options.id;
    uint8_t number = _roster.FreeNumber(Settings().MaxPlayers);
    if (IsStarted()) {
        refusal.Message = "room-started";
        return std::nullopt;
    }
    if (IsFull() || number == 0) {
        refusal.Message = "room-full";
        return std::nullopt;
    }
    uint8_t color = _roster.FreeColor();
    auto& player = _roster.Add(number, userId, name);
    player.color = color;
    player.position = _layout.SpawnPoint(number);
    _movement.Place(number, player.position);
    _movement.SetGhost(number, false);
    if (_options.isPrivate && _host == 0)
        _host = number;
    _emptySince.reset();

    out::JoinMatchAck ack{
        true, {}, number, _options.id, Settings(), {}, _options.isPrivate, _host == number};
    for (uint8_t n : _roster.Present())
        ack.Players.push_back(_roster.Find(n)->Info(false));
    _outbox.ToOne(number, std::move(ack));
    _outbox.To(_roster.PresentMask() & ~Bit(number), out::PlayerJoin{{player.Info(false)}});
    Log::Info(kTag, _options.id, ": player ", int(number), " joined");
    // The joiner hears the countdown the others heard: a private room's join
    // answer cannot show it.
    if (_state == RoomState::Starting)
        _outbox.ToOne(number, out::StartingSoon{});
    if (!_options.isPrivate && _state == RoomState::WaitingForPlayers &&
        PlayerCount() >= Settings().MinPlayers) {
        StartCountdown(Settings().StartTimeInSeconds);
    }
    return number;
}

void Room::StartCountdown(int seconds) {
    _state = RoomState::Starting;
    _countdownEnds = _tick + Ticks(seconds);
    _outbox.To(_roster.PresentMask(), out::StartingSoon{});
}

Verdict Room::Receive(uint8_t number, const ClientMessage& message) {
    auto* player = _roster.Find(number);
    if (!player || player->left || IsClosed())
        return Verdict::Refused;
    if (const auto* input = std::get_if<in::InputState>(&message)) {
        const bool honest = !input->Inputs.Overflowed() &&
                            player->inputs.Accept(input->StartPredictionID, input->Inputs.View());
        return honest ? Verdict::Accepted : Verdict::Hostile;
    }
    Verdict verdict = Verdict::Refused;
    if (InLobby()) {
        verdict = Lobby(*player, message);
    } else if (_match) {
        verdict = _match->Handle(*player, message, _tick, NowMs());
        FinishIfDecided();
    }
    if (verdict == Verdict::Refused) {
        if (auto answer = RefusalAnswer(message, *player, _match ? _match->CameraWatchers() : 0))
            _outbox.ToOne(number, std::move(*answer));
    }
    return verdict;
}

Verdict Room::Lobby(Player& sender, const ClientMessage& message) {
    return std::visit(
        [&](const auto& m) -> Verdict {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, in::PlayerCustomize>) {
                return Customize(sender, m.Color);
            } else if constexpr (std::is_same_v<T, in::PlayerHatPetCustomize>) {
                return HatPet(sender, m.HatIndex, m.PetIndex);
            } else if constexpr (std::is_same_v<T, in::GameStart>) {
                return HostStart(sender);
            } else if constexpr (std::is_same_v<T, in::ToggleRoomType>) {
                return Toggle(sender);
            } else if constexpr (std::is_same_v<T, in::KickUser>) {
                return Kick(sender, m.PlayerNumber);
            } else if constexpr (std::is_same_v<T, in::ChatMessage>) {
                return LobbyChat(sender, m.Message);
            } else {
                return Verdict::Refused;  // match requests before the match
            }
        },
        message);
}

Verdict Room::Customize(Player& sender, uint8_t color) {
    if (color >= Roster::kColors)
        return Verdict::Hostile;
    if (_roster.ColorTaken(color))
        return Verdict::Refused;  // the asker alone hears its unchanged colour
    sender.color = color;
    _outbox.To(_roster.PresentMask(),
               out::PlayerCustomizeResponse{sender.number, sender.number, color});
    return Verdict::Accepted;
}

Verdict Room::HatPet(Player& sender, uint8_t hat, uint8_t pet) {
    // A hat remembered from an older catalogue is an honest mistake, not an
    // attack: the asker hears its unchanged hat and pet, which unlocks its pet
    // slots and replaces the remembered hat.
    if (hat > _catalogue.hatCount || pet > _catalogue.petCount)
        return Verdict::Refused;
    sender.hat = hat;
    sender.pet = pet;
    _outbox.To(_roster.PresentMask(), out::PlayerHatPetCustomizeResponse{sender.number, pet, hat});
    return Verdict::Accepted;
}

Verdict Room::HostStart(Player& sender) {
    // No answer can say no. An honest host is refused only when a leave or a
    // kick crossed its press; the PlayerDisconnect or KickUser it hears next
    // redraws its room controls from the player count.
    if (!_options.isPrivate || sender.number != _host || _state != RoomState::WaitingForPlayers ||
        PlayerCount() < Settings().MinPlayers) {
        return Verdict::Refused;
    }
    StartCountdown(Settings().PrivateRoomStartTimeInSeconds);
    return Verdict::Accepted;
}

Verdict Room::Toggle(Player& sender) {
    // Only the host of a private room has the control; nobody else waits.
    if (!_options.isPrivate || sender.number != _host)
        return Verdict::Refused;
    _options.isPrivate = false;
    _host = 0;
    _outbox.To(_roster.PresentMask(), out::ToggleRoomType{});
    if (_state == RoomState::WaitingForPlayers && PlayerCount() >= Settings().MinPlayers) {
        StartCountdown(Settings().StartTimeInSeconds);
    }
    return Verdict::Accepted;
}

Verdict Room::Kick(Player& sender, int32_t target) {
    if (target < 1 || target > Roster::kMaxPlayers)
        return Verdict::Hostile;
    auto number = static_cast<uint8_t>(target);
    // No answer can say no; the kicker's list dropped the card already, and a
    // player gone before the kick was announced by its PlayerDisconnect.
    if (!_options.isPrivate || sender.number != _host || number == _host || !_roster.Find(number)) {
        return Verdict::Refused;
    }
    _outbox.To(_roster.PresentMask(), out::KickUser{target});
    _roster.Erase(number);
    _movement.Remove(number);
    _evictions.push_back(number);
    CheckCountdown();
    Log::Info(kTag, _options.id, ": host kicked player ", target);
    return Verdict::Accepted;
}

Verdict Room::LobbyChat(Player& sender, const std::string& text) {
    auto clean = CleanChatText(text);
    auto to = ChatRecipients(ChatPhase::Lobby, sender, _roster);
    if (clean.empty() || to == 0)
        return Verdict::Refused;  // the sender showed its own line; nothing waits
    _outbox.To(to, out::ChatMessage{sender.number, std::move(clean), NowMs()});
    return Verdict::Accepted;
}

void Room::Leave(uint8_t number) {
    auto* player = _roster.Find(number);
    if (!player || player->left)
        return;
    Log::Info(kTag, _options.id, ": player ", int(number), " left");
    _movement.Remove(number);
    if (InLobby()) {
        _roster.Erase(number);
        _outbox.To(_roster.PresentMask(), out::PlayerDisconnect{number, 0, false});
        SwitchHostIfGone(number);
        CheckCountdown();
    } else {
        player->left = true;
        player->vent = 0;
        if (_match) {
            _match->PlayerLeft(*player, _tick);
            FinishIfDecided();
        }
        SwitchHostIfGone(number);
    }
    if (PlayerCount() == 0)
        _emptySince = _tick;
}

void Room::SwitchHostIfGone(uint8_t leaving) {
    if (!_options.isPrivate || leaving != _host)
        return;
    auto present = _roster.Present();
    _host = present.empty() ? 0 : present.front();
    if (_host != 0)
        _outbox.To(_roster.PresentMask(), out::SwitchHost{_host});
}

// Fewer players than needed call off a running countdown.
void Room::CheckCountdown() {
    if (_state == RoomState::Starting && PlayerCount() < Settings().MinPlayers) {
        _state = RoomState::WaitingForPlayers;
        _countdownEnds.reset();
    }
}

std::vector<uint8_t> Room::TakeEvictions() {
    return std::exchange(_evictions, {});
}

void Room::Update(double now) {
    auto target = static_cast<uint64_t>(std::max(0.0, std::floor((now - _origin) * kTickRate)));
    while (_tick < target && !IsClosed())
        Tick();
}

void Room::Tick() {
    ++_tick;
    MoveAvatars();
    if (_state == RoomState::Starting && _countdownEnds && _tick >= *_countdownEnds)
        StartGame();
    if (_match && _state == RoomState::Playing) {
        _match->Tick(_tick);
        FinishIfDecided();
    }
    if (_tick % 2 == 0 && _state != RoomState::Finished)
        BroadcastWorld();
    if (_closeAt && _tick >= *_closeAt)
        _state = RoomState::Closed;
    if (_emptySince && _tick - *_emptySince >= Ticks(_options.profile.timings.emptyRoomSeconds)) {
        _state = RoomState::Closed;
    }
}

// The room closes a grace period after the end, so the end reaches everyone.
void Room::FinishIfDecided() {
    if (_state != RoomState::Playing || !_match || !_match->Result())
        return;
    _state = RoomState::Finished;
    _closeAt = _tick + Ticks(_options.profile.timings.endGraceSeconds);
}

// In rounds: round r steps, in one movement step, everyone who has an r-th
// input this tick, which moves each avatar as its inputs one by one would.
void Room::MoveAvatars() {
    float speed = Settings().MovementSpeed;
    auto present = _roster.Present();
    for (uint8_t n : present)
        _roster.Find(n)->inputs.BeginTick();
    std::array<Move, Roster::kMaxPlayers> moves;
    for (bool taken = true; taken;) {
        taken = false;
        std::size_t count = 0;
        for (uint8_t n : present) {
            auto& p = *_roster.Find(n);
            auto input = p.inputs.Take();
            if (!input)
                continue;
            taken = true;
            // A Vexor in a vent and a finished game ignore inputs, but they
            // still count so prediction ids stay in step with the client.
            if (p.vent != 0 || _state == RoomState::Finished)
                continue;
            moves[count++] = {n, {input->x * speed, input->y * speed}, {}};
        }
        if (count == 0)
            continue;
        _movement.StepAll({moves.data(), count});
        for (const auto& move : std::span(moves.data(), count))
            _roster.Find(move.number)->position = move.position;
    }
}

void Room::BroadcastWorld() {
    out::WorldState world;
    for (uint8_t n : _roster.Present()) {
        const auto& p = *_roster.Find(n);
        world.PlayerStates.push_back({n, p.position.x, p.position.y, p.inputs.Applied()});
    }
    _outbox.To(_roster.PresentMask(), std::move(world));
}

void Room::StartGame() {
    _countdownEnds.reset();
    _state = RoomState::Playing;
    _movement.SetLobbyBlockers(false);
    _match = std::make_unique<Match>(
        MatchContext{_options.profile, _layout, _catalogue, _roster, _outbox, _movement},
        Settings().NumVexors);
    auto present = _roster.Present();
    auto deal = DealRoles(_rng, present, Settings().NumVexors, _catalogue);
    _match->Start(deal, _tick);
    Log::Info(kTag, _options.id, ": game started with ", present.size(), " players");
}

}  // namespace vexor::server::game

/*
 * Keeps a room's players in fixed slots indexed by player number, and answers who is present,
 * alive, dead or a Vexor and which numbers and colours are free. Slots are walked in index order,
 * so the lists come out sorted by number. A player marked as left still fills a slot, and the
 * queries differ in whether they count such a player, so check that before swapping one for
 * another.
 */
#include "server/game/Roster.h"

namespace vexor::server::game {

PlayerInfo Player::Info(bool revealRole) const {
    return {number, color, revealRole && vexor, name, hat, pet};
}

Player* Roster::Find(uint8_t number) {
    return number < _slots.size() && _slots[number] ? &*_slots[number] : nullptr;
}

const Player* Roster::Find(uint8_t number) const {
    return number < _slots.size() && _slots[number] ? &*_slots[number] : nullptr;
}

// The slot of a player who left counts as taken, so that number is not given out again until
// Erase. Slot 0 is skipped, which leaves 0 free to mean full.
uint8_t Roster::FreeNumber(uint8_t maxPlayers) const {
    for (uint8_t n = 1; n <= maxPlayers && n <= kMaxPlayers; ++n) {
        if (!_slots[n])
            return n;
    }
    return 0;
}

// Unlike a number, a colour becomes free as soon as its wearer is marked left.
bool Roster::ColorTaken(uint8_t color) const {
    for (const auto& slot : _slots) {
        if (slot && !slot->left && slot->color == color)
            return true;
    }
    return false;
}

uint8_t Roster::FreeColor() const {
    for (uint8_t c = 0; c < kColors; ++c) {
        if (!ColorTaken(c))
            return c;
    }
    return 0;
}

Player& Roster::Add(uint8_t number, std::string userId, std::string name) {
    // at() throws for a number above 12, and emplace() replaces any player already in the slot
    // with a fresh one.
    auto& slot = _slots.at(number);
    slot.emplace();
    slot->number = number;
    slot->userId = std::move(userId);
    slot->name = std::move(name);
    return *slot;
}

void Roster::Erase(uint8_t number) {
    if (number < _slots.size())
        _slots[number].reset();
}

std::vector<uint8_t> Roster::Present() const {
    std::vector<uint8_t> numbers;
    for (const auto& slot : _slots) {
        if (slot && !slot->left)
            numbers.push_back(slot->number);
    }
    return numbers;
}

std::vector<uint8_t> Roster::Listed() const {
    std::vector<uint8_t> numbers;
    for (const auto& slot : _slots) {
        if (slot)
            numbers.push_back(slot->number);
    }
    return numbers;
}

std::size_t Roster::PresentCount() const {
    return Present().size();
}

uint8_t Roster::HighestNumber() const {
    auto listed = Listed();
    // Listed is in ascending order, so its last entry is the highest number, left players
    // included.
    return listed.empty() ? 0 : listed.back();
}

namespace {

// Sets one bit per matching player: players 1 and 3 give binary 1010, which is 10.
template <typename Pred>
PlayerMask MaskOf(const std::array<std::optional<Player>, Roster::kMaxPlayers + 1>& slots,
                  Pred pred) {
    PlayerMask mask = 0;
    for (const auto& slot : slots) {
        if (slot && pred(*slot))
            mask |= Bit(slot->number);
    }
    return mask;
}

}  // namespace

PlayerMask Roster::PresentMask() const {
    return MaskOf(_slots, [](const Player& p) { return !p.left; });
}
PlayerMask Roster::LivingMask() const {
    return MaskOf(_slots, [](const Player& p) { return p.Alive(); });
}
// Leavers are excluded, so the dead and living masks never overlap and together make up the
// present mask.
PlayerMask Roster::DeadMask() const {
    return MaskOf(_slots, [](const Player& p) { return !p.left && p.dead; });
}
std::vector<uint8_t> Roster::Vexors() const {
    std::vector<uint8_t> numbers;
    for (const auto& slot : _slots) {
        if (slot && slot->vexor)
            numbers.push_back(slot->number);
    }
    return numbers;
}

int Roster::LivingVexors() const {
    int n = 0;
    for (const auto& slot : _slots)
        n += slot && slot->Alive() && slot->vexor;
    return n;
}

int Roster::LivingAgents() const {
    int n = 0;
    for (const auto& slot : _slots)
        n += slot && slot->Alive() && !slot->vexor;
    return n;
}

}  // namespace vexor::server::game

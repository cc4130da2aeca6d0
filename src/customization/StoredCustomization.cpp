/*
 * Connects the event bus, the stored settings and the outgoing customize packets. When the local
 * player joins, stored numbers that differ from what the player already has are sent as requests;
 * when a customized event comes back for that player, its number is written to the settings for
 * the next join to find. The handlers filter by player number first, so events about other players
 * change nothing. They run between Listen(true) and Listen(false), and the destructor makes the
 * latter call.
 */
#include "customization/StoredCustomization.h"

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Settings.h"
#include "match/GameplayManager.h"
#include "protocol/PacketHelper.h"

namespace vexor::customization {

namespace {

namespace Names = core::EventNames;

// Null covers three cases: no manager, no such player, or a player that is not the current one.
// Callers need a single check.
const match::GamePlayer* Local(int number) {
    match::GameplayManager* gm = match::GameplayManager::i();
    const match::GamePlayer* player = gm ? gm->GetPlayer(number) : nullptr;
    return player && player->IsCurrent ? player : nullptr;
}

bool IsLocal(int number) {
    return Local(number) != nullptr;
}

// A stored byte-sized number, or -1.
int Stored(std::string_view key) {
    const auto& settings = engine::Settings::Current();
    if (!settings.HasKey(key))
        return -1;
    const int value = settings.GetInt(key, -1);
    // The range keeps the later casts to std::uint8_t exact: a stored 300 reads as -1 here instead
    // of being sent as 44.
    return value >= 0 && value <= 0xFF ? value : -1;
}

}  // namespace

StoredCustomization::~StoredCustomization() {
    Listen(false);
}

void StoredCustomization::Listen(bool listen) {
    auto* bus = core::EventManager::i();
    // Repeating the same request registers nothing twice. Without a bus the flag keeps its value,
    // so a later call can still take effect.
    if (!bus || listen == _listening)
        return;
    _listening = listen;
    if (listen) {
        bus->Listen<&StoredCustomization::OnPlayerJoin>(Names::PlayerJoined, this);
        bus->Listen<&StoredCustomization::OnPlayerCustomize>(Names::PlayerCustomized, this);
        bus->Listen<&StoredCustomization::OnPlayerHatPetCustomize>(Names::PlayerHatPetCustomized,
                                                                   this);
    } else {
        bus->RemoveListener<&StoredCustomization::OnPlayerJoin>(Names::PlayerJoined, this);
        bus->RemoveListener<&StoredCustomization::OnPlayerCustomize>(Names::PlayerCustomized, this);
        bus->RemoveListener<&StoredCustomization::OnPlayerHatPetCustomize>(
            Names::PlayerHatPetCustomized, this);
    }
}

void StoredCustomization::OnPlayerJoin(const core::EventDataPtr& data) {
    auto number = core::EventCast<core::EventDataInt>(data);
    if (!number)
        return;
    const match::GamePlayer* local = Local(number->value);
    if (!local)
        return;
    // The server refuses a colour someone else wears; the room's colour stays.
    if (const int colour = Stored(kColorKey); colour >= 0 && colour != local->ColorIndex)
        protocol::PacketHelper::SendPlayerCustomize(static_cast<std::uint8_t>(colour));
    const int pet = Stored(kPetKey);
    if (pet >= 0 && pet != local->PetNumber) {
        // Hat and pet travel in one message, so a pet request must also carry a hat. With pet 3
        // stored, pet 0 worn, no hat stored and hat 7 worn, this sends hat 7 and pet 3.
        const int hat = Stored(kHatKey);
        protocol::PacketHelper::SendPlayerHatPetCustomize(
            static_cast<std::uint8_t>(hat >= 0 ? hat : local->HatNumber),
            static_cast<std::uint8_t>(pet));
    }
}

void StoredCustomization::OnPlayerCustomize(const core::EventDataPtr& data) {
    auto changed = core::EventCast<core::EventPlayerCustomizedData>(data);
    // A refusal answers with the colour unchanged: the wish stays stored.
    if (changed && IsLocal(changed->PlayerNumber) && changed->ColorIndex != changed->OldColorIndex)
        engine::Settings::Current().SetInt(kColorKey, changed->ColorIndex);
}

void StoredCustomization::OnPlayerHatPetCustomize(const core::EventDataPtr& data) {
    auto changed = core::EventCast<core::EventPlayerHatPetCustomizedData>(data);
    if (changed && IsLocal(changed->PlayerNumber))
        engine::Settings::Current().SetInt(kPetKey, changed->PetIndex);
}

}  // namespace vexor::customization

/*
 * Reads the hat catalogue at start-up and answers which sprite a hat or pet uses and where a hat
 * sits in a given place. SetConfig is the one way in for a catalogue: it keeps the shared pointer,
 * passes the same one to match::HatTable and rebuilds the sprite names, so the three stay in step.
 * The five public placement getters all end in Placement. Missing data is no error for a lookup,
 * which then returns an empty string or a default placement.
 */
#include "customization/CustomizationManager.h"

#include "common/Log.h"
#include "content/HatCatalog.h"
#include "content/StationContent.h"
#include "match/HatTable.h"

namespace vexor::customization {

namespace {
using HatList = flatbuffers::Vector<flatbuffers::Offset<Vexor::Config::Hat>>;
}

// The instance test follows the base call, so an object that is not the registered singleton
// installs nothing. The configuration is loaded before SetCurrent, so screens never meet this
// object half filled.
void CustomizationManager::Awake() {
    Singleton::Awake();
    if (i() != this)
        return;
    LoadConfig();
    hud::AvatarLooks::SetCurrent(this);
    _stored.Listen(true);
}

// Runs the undo before the base call, while i() can still name this object. AvatarLooks is cleared
// only if it still points here, which leaves another provider in place.
void CustomizationManager::OnDestroy() {
    if (i() == this) {
        _stored.Listen(false);
        if (hud::AvatarLooks::Current() == this)
            hud::AvatarLooks::SetCurrent(nullptr);
    }
    Singleton::OnDestroy();
}

// Both failures go through SetConfig(nullptr), so a failed reload also drops the former catalogue
// and its sprites.
void CustomizationManager::LoadConfig() {
    const auto root = content::FindDataRoot();
    if (!root) {
        Log::Warning("customization", "no data folder: hats have no placements");
        return SetConfig(nullptr);
    }
    auto loaded =
        content::HatCatalog::Load(*root / content::kConfigsFolder / content::kHatConfigFile);
    if (!loaded) {
        Log::Warning("customization", "hats have no placements: ", loaded.error().ToString());
        return SetConfig(nullptr);
    }
    SetConfig(std::make_shared<const content::HatCatalog>(std::move(loaded.value())));
}

void CustomizationManager::SetConfig(std::shared_ptr<const content::HatCatalog> catalog) {
    _hatsConfig = std::move(catalog);
    // The avatars in the world read the same configuration.
    match::HatTable::Install(_hatsConfig);
    InitCache();
}

// Position 0 holds "hat1": with three hats the list is hat1, hat2, hat3, and index 2 gives "hat3".
void CustomizationManager::InitCache() {
    _spritesCache.clear();
    for (int hat = 1; hat <= HatCount(); ++hat)
        _spritesCache.push_back("hat" + std::to_string(hat));
}

const Vexor::Config::HatConfig* CustomizationManager::GetHatConfig() const {
    return _hatsConfig ? _hatsConfig->Root() : nullptr;
}

int CustomizationManager::HatCount() const {
    return _hatsConfig ? _hatsConfig->Count() : 0;
}

std::string CustomizationManager::GetSpriteForHat(int hatIndex) const {
    if (hatIndex < 0 || static_cast<std::size_t>(hatIndex) >= _spritesCache.size())
        return {};
    return _spritesCache[static_cast<std::size_t>(hatIndex)];
}

// Index 0 gives "pet1" and 5 gives "pet6"; -1 and 6 give an empty string.
std::string CustomizationManager::GetSpriteForPet(int petIndex) const {
    if (petIndex < 0 || petIndex >= kPetCount)
        return {};
    return "pet" + std::to_string(petIndex + 1);
}

// The index is checked against the chosen place's own list, not HatCount(), because each list may
// be absent or have its own length.
CustomizationManager::Hat CustomizationManager::Placement(Place place, int hatIndex) const {
    const Vexor::Config::HatConfig* config = GetHatConfig();
    if (!config || hatIndex < 0)
        return {};
    const HatList* list = nullptr;
    switch (place) {
        case Place::UI:
            list = config->HatsUI();
            break;
        case Place::World:
            list = config->Hats();
            break;
        case Place::Chat:
            list = config->HatsChat();
            break;
        case Place::Ejection:
            list = config->HatsEjection();
            break;
        case Place::Screen:
            list = config->HatsScreen();
            break;
    }
    const auto index = static_cast<flatbuffers::uoffset_t>(hatIndex);
    if (!list || index >= list->size())
        return {};
    const Vexor::Config::Hat* hat = list->Get(index);
    return hat ? Hat{hat->X(), hat->Y(), hat->Scale()} : Hat{};
}

CustomizationManager::Hat CustomizationManager::GetScreenTransformForHat(int hatIndex) const {
    return Placement(Place::Screen, hatIndex);
}

CustomizationManager::Hat CustomizationManager::GetTransformForHat(int hatIndex) const {
    return Placement(Place::World, hatIndex);
}

CustomizationManager::Hat CustomizationManager::GetChatTransformForHat(int hatIndex) const {
    return Placement(Place::Chat, hatIndex);
}

CustomizationManager::Hat CustomizationManager::GetEjectionTransformForHat(int hatIndex) const {
    return Placement(Place::Ejection, hatIndex);
}

CustomizationManager::Hat CustomizationManager::GetUITransformForHat(int hatIndex) const {
    return Placement(Place::UI, hatIndex);
}

}  // namespace vexor::customization

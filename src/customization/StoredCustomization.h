#pragma once

#include <string_view>

#include "core/EventData.h"

namespace vexor::customization {

// Keeps the local player's accepted colour and pet in the stored settings
// (the match keeps the hat under "HatIndex") and asks for them again when
// the local player joins a room, so the choices survive a restart. Listens
// on the bus between Listen(true) and Listen(false).
class StoredCustomization {
  public:
    static constexpr std::string_view kColorKey = "ColorIndex";
    static constexpr std::string_view kPetKey = "PetIndex";
    static constexpr std::string_view kHatKey = "HatIndex";

    ~StoredCustomization();
    void Listen(bool listen);

  private:
    void OnPlayerJoin(const core::EventDataPtr& data);
    void OnPlayerCustomize(const core::EventDataPtr& data);
    void OnPlayerHatPetCustomize(const core::EventDataPtr& data);

    bool _listening = false;
};

}  // namespace vexor::customization

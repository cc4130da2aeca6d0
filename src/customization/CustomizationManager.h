#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "customization/StoredCustomization.h"
#include "hud/AvatarLooks.h"

namespace Vexor::Config {
struct HatConfig;
}

namespace vexor::content {
class HatCatalog;
}

namespace vexor::customization {

// The hat configuration ("HatConfig.bin": where each hat sits in the five
// places hats are drawn) and the hat and pet sprites. Made at boot; it reads
// the configuration once, hands it to the world's avatars (HatTable) and
// installs itself as the screens' AvatarLooks while it lives. Hat indices count from 0 (hat number − 1). Main thread only.
class CustomizationManager final : public core::Singleton<CustomizationManager>,
                                   public hud::AvatarLooks {
  public:
    using Hat = hud::HatPlacement;

    // Pets have no configuration: pet numbers run from 1 to kPetCount.
    static constexpr int kPetCount = 6;

    // Reads "Configs/HatConfig.bin" of the data folder; without a readable
    // one every placement is empty.
    void LoadConfig();
    // Uses `catalog` instead (null: none), for the world's avatars too.
    void SetConfig(std::shared_ptr<const content::HatCatalog> catalog);
    // The hat sprites, one per hat of the configuration.
    void InitCache();
    // Null without a configuration.
    const Vexor::Config::HatConfig* GetHatConfig() const;
    // The verified configuration, for the avatars in the world.
    std::shared_ptr<const content::HatCatalog> Catalog() const { return _hatsConfig; }
    // Hats of the configuration (0 without one).
    int HatCount() const;

    // AvatarLooks. A hat index outside the configuration has no sprite.
    std::string GetSpriteForHat(int hatIndex) const override;
    std::string GetSpriteForPet(int petIndex) const override;
    Hat GetScreenTransformForHat(int hatIndex) const override;

    // The placements of the other four places: the world avatar, the meeting
    // cards, the ejection screen, the customization popup.
    Hat GetTransformForHat(int hatIndex) const;
    Hat GetChatTransformForHat(int hatIndex) const;
    Hat GetEjectionTransformForHat(int hatIndex) const;
    Hat GetUITransformForHat(int hatIndex) const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    enum class Place { UI, World, Chat, Ejection, Screen };
    Hat Placement(Place place, int hatIndex) const;

    std::shared_ptr<const content::HatCatalog> _hatsConfig;
    std::vector<std::string> _spritesCache;
    StoredCustomization _stored;
};

}  // namespace vexor::customization

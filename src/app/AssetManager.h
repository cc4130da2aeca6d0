#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"

namespace vexor::app {

// A sprite atlas as a bundle lists it: its name and its sprites' ids.
struct SpriteAtlasInfo {
    std::string name;
    std::vector<std::string> sprites;
};

// The asset bundles made at boot: a bundle is a JSON file in
// "Assets/AssetBundles" of the data folder holding an object of atlas names,
// each an array of sprite ids. Nothing in the game loads from one yet; the
// art is procedural. Main thread only.
class AssetManager final : public core::Singleton<AssetManager> {
  public:
    enum class AssetType { LD = 0, SD = 1, HD = 2 };
    using AtlasLoaded = std::function<void(std::optional<SpriteAtlasInfo>)>;

    AssetType currentAssetType = AssetType::HD;
    // The bundle's file name; a name with a path in it is refused.
    std::string assetsSrc;
    // The folder holding "Assets"; the data folder when made.
    std::filesystem::path assetsRoot;

    // Calls back with the atlas named `tag` of the bundle `assetsSrc`, or
    // with nothing when the bundle has no such atlas or cannot be read (that
    // logs "Failed to load AssetBundle!").
    void LoadFromAssetBundle(std::string_view tag, const AtlasLoaded& callback);
    static void AtlasRegistered(const SpriteAtlasInfo& atlas);

  protected:
    void Awake() override;
};

}  // namespace vexor::app

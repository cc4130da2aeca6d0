/*
 * Looks up a named sprite atlas in a JSON bundle under the data folder and hands it to a callback.
 * The bundle is read and parsed again on every request, and the callback runs before the request
 * returns.
 */
#include "app/AssetManager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "common/Log.h"
#include "content/StationContent.h"

namespace vexor::app {

namespace {

constexpr std::string_view kTag = "assets";
// A bundle is a list of names, never large.
constexpr std::uintmax_t kMaxBundleBytes = 1 << 20;

// A missing file, one above 1048576 bytes, bad JSON and a top level that is not an object all give
// nullopt.
std::optional<nlohmann::json> ReadBundle(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxBundleBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// One sprite that is not a string rejects the whole atlas, while an empty array gives an atlas
// without sprites.
std::optional<SpriteAtlasInfo> AtlasOf(const nlohmann::json& bundle, std::string_view tag) {
    const auto it = bundle.find(tag);
    if (it == bundle.end() || !it->is_array())
        return std::nullopt;
    SpriteAtlasInfo atlas{std::string(tag), {}};
    for (const auto& sprite : *it) {
        if (!sprite.is_string())
            return std::nullopt;
        atlas.sprites.push_back(sprite.get<std::string>());
    }
    return atlas;
}

// A bare file name: the bundle stays inside its folder.
bool IsFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

void AssetManager::Awake() {
    Singleton::Awake();
    // Only the instance that i() returns looks up the data folder.
    if (i() != this)
        return;
    if (auto root = content::FindDataRoot())
        assetsRoot = *root;
}

void AssetManager::LoadFromAssetBundle(std::string_view tag, const AtlasLoaded& callback) {
    std::optional<nlohmann::json> bundle;
    if (IsFileName(assetsSrc) && !assetsRoot.empty())
        bundle = ReadBundle(assetsRoot / "Assets" / "AssetBundles" / assetsSrc);
    if (!bundle)
        Log::Error(kTag, "Failed to load AssetBundle!");
    // An atlas absent from a readable bundle also arrives as nullopt, but without the error log.
    if (callback)
        callback(bundle ? AtlasOf(*bundle, tag) : std::nullopt);
}

void AssetManager::AtlasRegistered(const SpriteAtlasInfo& atlas) {
    Log::Info(kTag, "Registered ", atlas.name, ".");
}

}  // namespace vexor::app

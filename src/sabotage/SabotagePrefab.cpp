/*
 * Loads the sabotage catalogue from the data folder and assembles the sabotage manager with its
 * overlays, message, pointers and map. The parts are built first and moved into the manager when
 * it is created; the map's close control is built earlier still and finds the manager through a
 * shared reference filled in at the end. ShowMapAction then gives the HUD a toggle for that map.
 */
#include "sabotage/SabotagePrefab.h"

#include <memory>
#include <string>

#include "common/Log.h"
#include "content/ContentFile.h"
#include "content/StationContent.h"
#include "core/Constants.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"
#include "sabotage/SabotageManager.h"
#include "tasks/Pointer.h"

namespace vexor::sabotage {

namespace kit = hud::kit;

namespace {

constexpr std::string_view kTag = "sabotage";
constexpr int kPointers = 4;
// Alpha 0: the overlay is fully transparent as built, even when its node is switched on.
constexpr Color kGrey{0.45f, 0.45f, 0.48f, 0};
constexpr Color kDangerColour{0.85f, 0.18f, 0.2f, 1};

// Raycasts are off because an image across the whole canvas would otherwise take the presses meant
// for the controls below it.
engine::Image& FullScreen(engine::Node& canvas, std::string name, Color colour) {
    engine::Node& node = kit::Stretch(canvas, std::move(name));
    engine::Image& image = kit::Backdrop(node, colour);
    image.raycastTarget = false;
    node.SetActive(false);
    return image;
}

tasks::Pointer& MakePointer(engine::Node& canvas, int index) {
    return tasks::Pointer::Build(canvas, "SabotagePointer" + std::to_string(index), kDangerColour);
}

}  // namespace

std::optional<content::SabotagesCatalog> LoadSabotagesCatalog(
    std::optional<std::filesystem::path> dataRoot) {
    // The search runs only when the caller gave no folder; a given folder is used as it is, with
    // no fallback if the file is not in it.
    if (!dataRoot)
        dataRoot = content::FindDataRoot();
    if (!dataRoot) {
        Log::Error(kTag, "no data folder holds the catalogues");
        return std::nullopt;
    }
    const auto file = *dataRoot / content::kConfigsFolder / content::kSabotagesConfigFile;
    auto bytes = content::ReadContentFile(file);
    if (!bytes) {
        Log::Error(kTag, bytes.error().ToString());
        return std::nullopt;
    }
    // The bytes are moved in, so `bytes` holds nothing useful after this.
    auto catalog =
        content::SabotagesCatalog::FromBytesDroppingBad(std::move(bytes.value()), file.string());
    if (!catalog) {
        Log::Error(kTag, catalog.error().ToString());
        return std::nullopt;
    }
    return std::move(catalog.value());
}

SabotageManager& BuildSabotageManager(const SabotageScene& scene, const content::StationMap& map,
                                      content::SabotagesCatalog catalog) {
    SabotageManager::Parts parts;
    parts.doors = scene.doors;
    parts.greyEffect = &FullScreen(scene.hudCanvas, "SabotageGrey", kGrey);
    parts.redEffect = &FullScreen(scene.hudCanvas, "SabotageAlarm",
                                  core::Game::Constants::SabotageRedBLinkColor2);
    engine::Node& message = kit::Box(scene.hudCanvas, "SabotageMessage", {0, 230}, {900, 90});
    message.Rect().anchorMin = message.Rect().anchorMax = {0.5f, 0.5f};
    parts.gameEnds = &kit::Label(message, "Text", "", {0, 20}, kit::kBodySize);
    parts.gameEndsTime = &kit::Label(message, "Time", "", {0, -24}, kit::kTitleSize);
    for (int i = 0; i < kPointers; ++i)
        parts.pointers.emplace_back(&MakePointer(scene.hudCanvas, i));

    engine::Node& node = *scene.world.CreateChild("SabotageManager");
    // The close control reaches the manager once it exists.
    auto manager = std::make_shared<engine::Ref<SabotageManager>>();
    // The lambda shares ownership of the cell, which therefore outlives this function. Until the
    // cell is filled below, and again once the manager is gone, a press does nothing.
    parts.map = SabotageMap::Build(scene.mapCanvas, map, [manager] {
        if (SabotageManager* m = manager->Get())
            m->HideSabotageMap();
    });
    // Every part must be set by now, as `parts` and `catalog` are moved away here.
    SabotageManager& made =
        *node.AddComponent<SabotageManager>(std::move(catalog), std::move(parts));
    *manager = engine::Ref<SabotageManager>(&made);
    return made;
}

// The sabotage button (or its key) on the open map closes it.
std::function<void()> ShowMapAction(SabotageManager& manager) {
    // Holds a Ref and not a plain reference, so the HUD may keep the action longer than the
    // manager lives.
    return [live = engine::Ref<SabotageManager>(&manager)] {
        if (SabotageManager* shown = live.Get())
            shown->IsSabotageMapShown() ? shown->HideSabotageMap() : shown->ShowSabotageMap();
    };
}

}  // namespace vexor::sabotage

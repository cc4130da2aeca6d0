/*
 * Pairs each screen's own path constant with its BuildPrefab function; the explicit std::string
 * turns the constant into the key passed on.
 */
#include "hud/ScreenPrefabs.h"

#include <string>

#include "engine/scene/Resources.h"
#include "hud/GameStartEndUI.h"
#include "hud/PlayerListUI.h"

namespace vexor::hud {

void RegisterScreenPrefabs(engine::Resources& resources) {
    resources.Register(std::string(GameStartEndUI::kResourcePath), &GameStartEndUI::BuildPrefab);
    resources.Register(std::string(PlayerListUI::kResourcePath), &PlayerListUI::BuildPrefab);
}

}  // namespace vexor::hud

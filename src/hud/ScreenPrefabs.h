#pragma once

namespace vexor::engine {
class Resources;
}

namespace vexor::hud {

// Registers the match screens' prefabs: GameStartEndUI::kResourcePath (the
// world's start/end screen template) and PlayerListUI::kResourcePath (the
// waiting room's player list).
void RegisterScreenPrefabs(engine::Resources& resources);

}  // namespace vexor::hud

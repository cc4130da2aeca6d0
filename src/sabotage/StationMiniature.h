#pragma once

#include "common/Math.h"
#include "engine/scene/Ref.h"

namespace vexor::content {
struct StationMap;
}

namespace vexor::engine {
class Node;
}

namespace vexor::sabotage {

// The station's rooms in miniature, drawn to fit a box while keeping the
// aspect. A point of the station lands at offset + (x * scale.x, y * scale.y)
// on the miniature.
struct StationMiniature {
    engine::Ref<engine::Node> node;
    Vec2 offset;
    Vec2 scale{1, 1};

    // Under `parent`, centred at `at`, fitting `size`.
    static StationMiniature Build(engine::Node& parent, const content::StationMap& map, Vec2 at,
                                  Vec2 size);

    Vec2 Point(Vec2 station) const {
        return {offset.x + station.x * scale.x, offset.y + station.y * scale.y};
    }
    Vec2 Size(Vec2 station) const { return {station.x * scale.x, station.y * scale.y}; }
};

}  // namespace vexor::sabotage

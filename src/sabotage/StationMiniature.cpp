/*
 * Draws every area of every room as a flat box, using one scale factor for both axes. The scale
 * and offset stay in the result, so callers can place their own things on the miniature.
 */
#include "sabotage/StationMiniature.h"

#include <algorithm>

#include "content/StationMap.h"
#include "engine/scene/Node.h"
#include "hud/UiKit.h"

namespace vexor::sabotage {

namespace {
constexpr Color kRoomColour{0.2f, 0.24f, 0.42f, 1};
}

StationMiniature StationMiniature::Build(engine::Node& parent, const content::StationMap& map,
                                         Vec2 at, Vec2 size) {
    StationMiniature made;
    engine::Node& node = hud::kit::Box(parent, "Station", at, size);
    made.node = &node;
    const content::Box bounds = map.Bounds();
    float factor = 1;
    // The tighter axis decides: a 100 x 60 station in 880 x 480 gets min(8.8, 8) = 8. A station
    // without extent keeps 1, avoiding a division by zero.
    if (bounds.size.x > 0 && bounds.size.y > 0)
        factor = std::min(size.x / bounds.size.x, size.y / bounds.size.y);
    made.scale = {factor, factor};
    // Puts the station's centre at the miniature's origin. Scale and offset must both be set
    // before the loop, which uses Point and Size.
    made.offset = {-bounds.center.x * factor, -bounds.center.y * factor};
    for (const content::Room& room : map.rooms) {
        engine::Node& roomNode = *node.CreateChild(room.name);
        for (const content::Box& area : room.areas)
            hud::kit::Backdrop(
                hud::kit::Box(roomNode, "Area", made.Point(area.center), made.Size(area.size)),
                kRoomColour);
    }
    return made;
}

}  // namespace vexor::sabotage

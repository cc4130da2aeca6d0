/*
 * Loads the station's content once and answers where to walk. Load turns the content into a
 * catalogue, a layout and a list of waypoints. Route picks the waypoints nearest to both ends and
 * searches the cheapest way between them by walking distance. When the graph cannot help, it falls
 * back to a straight line to the goal.
 */
#include "server/bots/BotKnowledge.h"

#include <algorithm>
#include <limits>
#include <queue>

#include "content/StationContent.h"

namespace vexor::server::bots {

namespace {

// Within this distance a bot walks straight at its goal.
constexpr float kDirectDistance = 2.5f;

}  // namespace

// On failure returns nothing and puts the reason into `error`; on success `error` is left
// untouched.
std::optional<BotKnowledge> BotKnowledge::Load(const std::filesystem::path& dataRoot,
                                               std::string& error) {
    auto loaded = content::StationContent::Load(dataRoot);
    if (!loaded) {
        error = loaded.error().ToString();
        return std::nullopt;
    }
    auto& c = loaded.value();
    BotKnowledge k;
    k._catalogue = game::Catalogue::FromContent(c.tasks, c.sabotages, c.hats, 255);
    k._layout = game::StationLayout::FromMap(c.map);
    k._waypoints = c.map.waypoints;
    return k;
}

// Returns -1 without waypoints. The distance is a straight line that takes no account of walls,
// and on a tie the lower index wins.
int BotKnowledge::Nearest(Vec2 p) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < _waypoints.size(); ++i) {
        const float d = game::Distance(p, _waypoints[i].position);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<Vec2> BotKnowledge::Route(Vec2 from, Vec2 to) const {
    const int start = Nearest(from);
    const int goal = Nearest(to);
    // Covers an empty graph, a goal closer than 2.5 and two ends that share their nearest
    // waypoint.
    if (start < 0 || game::Distance(from, to) < kDirectDistance || start == goal)
        return {to};
    // Dijkstra over the few dozen waypoints.
    const auto n = _waypoints.size();
    std::vector<float> cost(n, std::numeric_limits<float>::max());
    std::vector<int> previous(n, -1);
    using Entry = std::pair<float, int>;
    // std::greater puts the cheapest entry on top; the default order would give the dearest.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[static_cast<std::size_t>(start)] = 0;
    open.push({0, start});
    while (!open.empty()) {
        const auto [c, i] = open.top();
        open.pop();
        const auto& here = _waypoints[static_cast<std::size_t>(i)];
        // A waypoint is pushed again whenever a cheaper way to it turns up, so older, dearer
        // entries are skipped here. Nothing needs to be searched beyond the goal.
        if (i == goal || c > cost[static_cast<std::size_t>(i)])
            continue;
        for (int link : here.links) {
            const auto j = static_cast<std::size_t>(link);
            // Skips links to waypoints that do not exist; a negative one becomes a huge index and
            // is caught too.
            if (j >= n)
                continue;
            const float next = c + game::Distance(here.position, _waypoints[j].position);
            if (next < cost[j]) {
                cost[j] = next;
                previous[j] = i;
                open.push({next, link});
            }
        }
    }
    // No predecessor means the goal was never reached.
    if (previous[static_cast<std::size_t>(goal)] < 0)
        return {to};
    std::vector<Vec2> route{to};
    // Collected backwards from the goal. The start has no predecessor, so its -1 ends the loop.
    for (int i = goal; i >= 0; i = previous[static_cast<std::size_t>(i)])
        route.push_back(_waypoints[static_cast<std::size_t>(i)].position);
    // Example for the cut below: from 1 on a line with waypoints at 0 and 4, the second is 3 away
    // but 4 from the first, so going back to 0 is dropped.
    std::reverse(route.begin(), route.end());
    // The first waypoint may lie behind us on the way to the second.
    if (route.size() > 2 && game::Distance(from, route[1]) < game::Distance(route[0], route[1]))
        route.erase(route.begin());
    return route;
}

}  // namespace vexor::server::bots

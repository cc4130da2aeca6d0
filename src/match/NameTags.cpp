/*
 * Fades name tags that lie under a nearer avatar's tag and restores them once clear. Each late
 * update collects the available tags, compares them in pairs, then moves each alpha one step
 * toward its target. The player, tag and covered lists share one index, so they must be filled
 * together.
 */
#include "match/NameTags.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "match/PlayerController.h"
#include "match/World.h"

namespace vexor::match {

void CoveredTags(std::span<const NameTag> tags, std::vector<bool>& covered) {
    covered.assign(tags.size(), false);
    for (std::size_t i = 0; i < tags.size(); ++i)
        for (std::size_t j = 0; j < tags.size() && !covered[i]; ++j) {
            const NameTag& back = tags[i];
            const NameTag& front = tags[j];
            // The avatar lower down stands in front; on a tie the later one.
            const bool inFront =
                front.centre.y < back.centre.y || (front.centre.y == back.centre.y && j > i);
            // Boxes overlap when the centres are closer than the summed halves on both axes: half
            // widths 1 and 1.5 overlap at distance 2.4 but not at 2.5.
            covered[i] = j != i && inFront &&
                         std::fabs(front.centre.x - back.centre.x) < front.half.x + back.half.x &&
                         std::fabs(front.centre.y - back.centre.y) < front.half.y + back.half.y;
        }
}

void NameTagFader::LateUpdate() {
    const World* world = World::i();
    if (!world)
        return;
    _shown.clear();
    _tags.clear();
    for (const auto& ref : world->GetPlayerControllers())
        if (PlayerController* player = ref.Get())
            if (auto tag = player->Tag()) {
                _shown.push_back(player);
                _tags.push_back(*tag);
            }
    CoveredTags(_tags, _covered);
    const float step = kFadePerSecond * static_cast<float>(GetEngine().DeltaTime());
    for (std::size_t i = 0; i < _shown.size(); ++i) {
        const float target = _covered[i] ? kCoveredAlpha : 1.0f;
        const float alpha = _shown[i]->TagAlpha();
        // The clamp prevents overshoot: with 0.05 s frames the step is 0.2, so a covered tag goes
        // 1, 0.8, 0.6, 0.4, 0.2, 0.08.
        _shown[i]->SetTagAlpha(alpha < target ? std::min(target, alpha + step)
                                              : std::max(target, alpha - step));
    }
}

}  // namespace vexor::match

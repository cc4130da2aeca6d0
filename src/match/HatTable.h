#pragma once

#include <memory>
#include <string>

#include "common/Math.h"

namespace vexor::content {
class HatCatalog;
}

namespace vexor::match {

// How hat n (1..) sits on an avatar in the world: its sprite ("hat" + n, as
// on every screen) and its placement from the catalogue's world list. Until the customization
// manager owns the catalogue and installs it here, the table reads HatConfig.bin from the data
// folder on first use. Main thread only.
class HatTable {
  public:
    struct Look {
        std::string sprite;
        Vec2 position;
        float scale = 0;
    };

    // The catalogue avatars read; null goes back to the data folder's.
    static void Install(std::shared_ptr<const content::HatCatalog> catalog);

    // A number without a placement (0, past the list, no catalogue) sits at
    // the origin with scale 0: invisible.
    static Look Of(int number);
};

}  // namespace vexor::match

#pragma once

#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// The root of a UI subtree; canvases draw in sortingOrder, higher in front.
// A nested canvas keeps its parent's order unless overrideSorting.
class Canvas : public Behaviour {
  public:
    int sortingOrder = 0;
    bool overrideSorting = false;
};

}  // namespace vexor::engine

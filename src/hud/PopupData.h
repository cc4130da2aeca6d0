#pragma once

namespace vexor::hud {

// What a caller hands a popup when it opens it; each popup kind defines its
// own kind of data and ignores the others.
class PopupData {
  public:
    virtual ~PopupData() = default;
};

}  // namespace vexor::hud

#pragma once

#include <string>
#include <vector>

#include "engine/platform/PlatformServices.h"

namespace vexor::engine {

// Platform services without a desktop: a clipboard of the process's own, and
// addresses that are logged instead of opened.
class PlatformHeadless final : public PlatformServices {
  public:
    std::string ClipboardText() const override { return _clipboard; }
    bool SetClipboardText(std::string_view text) override;
    bool OpenUrl(std::string_view url) override;

    // Every address asked for, oldest first.
    const std::vector<std::string>& OpenedUrls() const { return _opened; }

  private:
    std::string _clipboard;
    std::vector<std::string> _opened;
};

}  // namespace vexor::engine

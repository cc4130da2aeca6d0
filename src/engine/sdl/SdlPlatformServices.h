#pragma once

#include <functional>

#include "engine/platform/PlatformServices.h"

namespace vexor::engine::sdl {

// The desktop's clipboard and browser through SDL. Only web addresses
// (http, https) are handed to the system; anything else is refused, so a
// stored or received address can never start another program.
class SdlPlatformServices final : public PlatformServices {
  public:
    // `unloadUnused` frees the window's unused caches.
    explicit SdlPlatformServices(std::function<void()> unloadUnused = {})
        : _unloadUnused(std::move(unloadUnused)) {}

    void UnloadUnusedAssets() override {
        if (_unloadUnused)
            _unloadUnused();
    }
    std::string ClipboardText() const override;
    bool SetClipboardText(std::string_view text) override;
    bool OpenUrl(std::string_view url) override;

    static bool IsWebAddress(std::string_view url);

  private:
    std::function<void()> _unloadUnused;
};

}  // namespace vexor::engine::sdl

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vexor::engine {

// What the client asks of the system beyond facts: the clipboard, opening a
// web address, quitting. The window backend implements it with the desktop's
// services; PlatformHeadless stands in without one. Main thread only.
class PlatformServices {
  public:
    virtual ~PlatformServices() = default;

    // The services the application installed, or headless ones.
    static PlatformServices& Current();
    static void SetCurrent(std::unique_ptr<PlatformServices> services);

    virtual std::string ClipboardText() const = 0;
    // Whether the clipboard took the text.
    virtual bool SetClipboardText(std::string_view text) = 0;
    // Whether the address was handed on (to a browser, or a log).
    virtual bool OpenUrl(std::string_view url) = 0;

    // Frees what is cached but drawn nowhere now (rendered labels); the
    // headless services cache nothing.
    virtual void UnloadUnusedAssets() {}

    // The system's warning that memory runs short (the window backend
    // raises it); one handler, kept when the services are replaced.
    static void SetLowMemoryHandler(std::function<void()> handler);
    static void RaiseLowMemory();

    // The host loop ends the run when it sees the request.
    void RequestQuit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

  private:
    bool _quitRequested = false;
};

}  // namespace vexor::engine

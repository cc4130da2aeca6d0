/*
 * Opens the window, installs the audio and platform services, and drives the window from two
 * engine hooks. Events are pumped when a frame begins, and a closed window becomes a quit request.
 * The render hook draws first and then places the audio listener.
 */
#include "engine/sdl/Desktop.h"

#include "common/Log.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/PlatformServices.h"
#include "engine/sdl/MixerAudioBackend.h"
#include "engine/sdl/SdlPlatformServices.h"

namespace vexor::engine::sdl {

Result<std::unique_ptr<Desktop>> Desktop::Open(Engine& engine, const DesktopOptions& options) {
    auto window = Window::Open(options.window);
    if (!window)
        return Result<std::unique_ptr<Desktop>>::Fail(window.error());
    if (options.audio) {
        auto mixer = MixerAudioBackend::Open(options.sounds);
        // Only a missing window makes Open fail; without a mixer the current audio backend stays
        // in place.
        if (mixer)
            AudioBackend::SetCurrent(std::move(mixer.value()));
        else
            Log::Warning("audio", mixer.error(), ": playing silently");
    }
    return Result<std::unique_ptr<Desktop>>::Ok(
        std::unique_ptr<Desktop>(new Desktop(engine, std::move(window.value()))));
}

Desktop::Desktop(Engine& engine, std::unique_ptr<Window> window)
    : _engine(engine), _window(std::move(window)) {
    // This callback captures the desktop, so the destructor must replace these services before the
    // window goes.
    PlatformServices::SetCurrent(
        std::make_unique<SdlPlatformServices>([this] { _window->Renderer().Text().DropUnused(); }));
    _events = _engine.AddHook(FramePhase::BeginFrame, [this] {
        if (!_window->PumpEvents(_engine))
            PlatformServices::Current().RequestQuit();
    });
    _draw = _engine.AddHook(FramePhase::Render, [this] {
        _window->Render(_engine);
        // Sounds are heard from where the camera looks.
        AudioBackend::Current().SetListenerPosition(_window->Renderer().View().center);
    });
}

Desktop::~Desktop() {
    // The services outlive the window they freed caches of.
    PlatformServices::SetCurrent(std::make_unique<SdlPlatformServices>());
    // Both hooks capture this object too and must not run after it is destroyed.
    _engine.RemoveHook(_events);
    _engine.RemoveHook(_draw);
}

}  // namespace vexor::engine::sdl

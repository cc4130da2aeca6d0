#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/Result.h"
#include "engine/audio/AudioBackend.h"

namespace vexor::engine::sdl {

// Sound through SDL2_mixer: each channel plays on free mixer channels
// (more are allocated when all are busy), spatial channels are attenuated
// by distance to the listener (linear or 1/d rolloff, silent beyond the
// maximum distance, mixed by the spatial blend) and panned with
// Mix_SetPosition. Clips are WAV files known by their file name without
// extension. Main thread only.
class MixerAudioBackend final : public AudioBackend {
  public:
    // Opens the default audio device (SDL_AUDIODRIVER=dummy for silence) at
    // the highest sample rate of the .wav files in `clips` (44.1 kHz without
    // any) and loads every one of them (a missing folder loads nothing).
    static Result<std::unique_ptr<MixerAudioBackend>> Open(const std::filesystem::path& clips);
    ~MixerAudioBackend() override;

    // Loads (or replaces) one clip; false with a log line when unreadable.
    bool LoadClip(std::string name, const std::filesystem::path& file);
    std::size_t ClipCount() const;

    std::unique_ptr<AudioChannel> CreateChannel() override;
    std::optional<float> ClipLength(std::string_view clip) const override;
    void SetListenerPosition(Vec2 position) override;

    struct Device;

  private:
    explicit MixerAudioBackend(std::shared_ptr<Device> device);

    // Shared with the channels, which may outlive the backend.
    std::shared_ptr<Device> _device;
};

}  // namespace vexor::engine::sdl

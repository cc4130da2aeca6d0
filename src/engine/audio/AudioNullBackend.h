#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/AudioBackend.h"

namespace vexor::engine {

// Audio without a device: channels keep time, so a clip stops playing when
// it would have ended, and nothing is heard. Time comes from the frame loop
// (the running application's real time) unless a clock is given; it is read
// whenever a channel is asked or told something.
class AudioNullBackend final : public AudioBackend {
  public:
    using TimeSource = std::function<double()>;

    explicit AudioNullBackend(TimeSource now = {});

    // Makes a clip known; a negative or non-finite length is refused.
    bool AddClip(std::string name, float seconds);
    // Makes every .wav file of `directory` known by its name without the
    // extension, with the length its header gives; files that are not
    // proper WAVE files are logged and skipped. Returns how many were added.
    int AddWavClips(const std::filesystem::path& directory);

    // The length of a RIFF/WAVE file from its first bytes (the chunks up to
    // the data chunk's header); `fileSize` bounds what the header may claim.
    static std::optional<float> WavSeconds(std::span<const std::uint8_t> head,
                                           std::uint64_t fileSize);

    std::unique_ptr<AudioChannel> CreateChannel() override;
    std::optional<float> ClipLength(std::string_view clip) const override;
    void SetListenerPosition(Vec2 position) override { _listener = position; }
    Vec2 ListenerPosition() const { return _listener; }

  private:
    // Shared with the channels, which may outlive the backend.
    struct Clips {
        TimeSource now;
        std::map<std::string, float, std::less<>> lengths;
    };

    std::shared_ptr<Clips> _clips;
    Vec2 _listener;
};

}  // namespace vexor::engine

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/Math.h"

namespace vexor::engine {

enum class AudioRolloff { Logarithmic, Linear };

// One playback channel of an audio backend: a clip with its settings, played
// whole, looped or as one-shots over it. Clips are named; the backend knows
// their lengths. Main thread only.
class AudioChannel {
  public:
    virtual ~AudioChannel() = default;
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    // The clip Play() starts; changing it stops the channel.
    const std::string& Clip() const { return _clip; }
    void SetClip(std::string_view clip);

    bool Loop() const { return _loop; }
    void SetLoop(bool loop);
    // 0..1; other values are clamped, non-finite ones ignored.
    float Volume() const { return _volume; }
    void SetVolume(float volume);
    bool Mute() const { return _mute; }
    void SetMute(bool mute);
    // 0 plays flat, 1 fully by position relative to the listener.
    float SpatialBlend() const { return _spatialBlend; }
    void SetSpatialBlend(float blend);
    AudioRolloff Rolloff() const { return _rolloff; }
    void SetRolloff(AudioRolloff rolloff);
    float MaxDistance() const { return _maxDistance; }
    void SetMaxDistance(float distance);
    Vec2 Position() const { return _position; }
    void SetPosition(Vec2 position);

    // Starts the clip from its beginning; false (and silence) for no clip or
    // a clip the backend does not know.
    virtual bool Play() = 0;
    // Plays `clip` once over whatever plays; the channel's clip stays.
    virtual bool PlayOneShot(std::string_view clip, float volumeScale = 1) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Ends the clip and every one-shot.
    virtual void Stop() = 0;
    // Something plays and the channel is not paused.
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;
    // Seconds into the clip; 0 when it does not play.
    virtual float Time() const = 0;

  protected:
    AudioChannel() = default;
    // A setting changed; a device backend applies it to what plays.
    virtual void SettingsChanged() {}

  private:
    std::string _clip;
    bool _loop = false;
    float _volume = 1;
    bool _mute = false;
    float _spatialBlend = 0;
    AudioRolloff _rolloff = AudioRolloff::Logarithmic;
    float _maxDistance = 500;
    Vec2 _position;
};

// Where sound goes: the null backend (headless) or a device.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // The backend the application installed, or a null backend that knows
    // no clips until it does.
    static AudioBackend& Current();
    static void SetCurrent(std::unique_ptr<AudioBackend> backend);

    // A channel may outlive the backend that made it.
    virtual std::unique_ptr<AudioChannel> CreateChannel() = 0;
    // Seconds, for clips the backend knows.
    virtual std::optional<float> ClipLength(std::string_view clip) const = 0;
    // Where spatial channels are heard from.
    virtual void SetListenerPosition(Vec2 position) = 0;
};

}  // namespace vexor::engine

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioBackend.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// A sound-playing component: its fields are the settings of a channel of the
// current audio backend, made on first use and heard at the node's world
// position. Field changes reach the channel at the next call and at every
// late update. Disabling the component stops it.
class AudioSource : public Behaviour {
  public:
    std::string clip;
    bool loop = false;
    float volume = 1;
    bool mute = false;
    float spatialBlend = 0;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    float maxDistance = 500;
    bool playOnAwake = false;

    bool Play();
    bool PlayOneShot(std::string_view oneShot, float volumeScale = 1);
    void Pause();
    void UnPause();
    void Stop();
    bool IsPlaying();
    float Time();

    AudioChannel& Channel();

  protected:
    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    AudioChannel& Synced();

    std::unique_ptr<AudioChannel> _channel;
};

}  // namespace vexor::engine

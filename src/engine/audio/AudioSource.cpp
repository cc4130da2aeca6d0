/*
 * Copies the component's fields and its node's position into a channel made on first use. Synced
 * does this before Play, PlayOneShot and UnPause, and at each late update once a channel exists;
 * IsPlaying and Time do not create one.
 */
#include "engine/audio/AudioSource.h"

#include "engine/scene/Node.h"

namespace vexor::engine {

AudioChannel& AudioSource::Channel() {
    // The channel stays with the backend that was current at this moment, even if another is
    // installed later.
    if (!_channel)
        _channel = AudioBackend::Current().CreateChannel();
    return *_channel;
}

AudioChannel& AudioSource::Synced() {
    AudioChannel& channel = Channel();
    // A changed clip field stops the sound here, even from a late update.
    channel.SetClip(clip);
    channel.SetLoop(loop);
    channel.SetVolume(volume);
    channel.SetMute(mute);
    channel.SetSpatialBlend(spatialBlend);
    channel.SetRolloff(rolloff);
    channel.SetMaxDistance(maxDistance);
    Vec3 at = GetNode().WorldPosition();
    channel.SetPosition({at.x, at.y});
    return channel;
}

bool AudioSource::Play() {
    return Synced().Play();
}

bool AudioSource::PlayOneShot(std::string_view oneShot, float volumeScale) {
    return Synced().PlayOneShot(oneShot, volumeScale);
}

void AudioSource::Pause() {
    Channel().Pause();
}
void AudioSource::UnPause() {
    Synced().Resume();
}
void AudioSource::Stop() {
    Channel().Stop();
}
bool AudioSource::IsPlaying() {
    return _channel && _channel->IsPlaying();
}
float AudioSource::Time() {
    return _channel ? _channel->Time() : 0;
}

void AudioSource::OnEnable() {
    // Applies to every enabling, not just the first.
    if (playOnAwake)
        Play();
}

void AudioSource::LateUpdate() {
    if (_channel)
        Synced();
}

void AudioSource::OnDisable() {
    if (_channel)
        _channel->Stop();
}

}  // namespace vexor::engine

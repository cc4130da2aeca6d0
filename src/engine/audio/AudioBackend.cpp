/*
 * Checks and stores channel settings, and holds the one backend that the application installs.
 * Apart from SetClip, the setters end in SettingsChanged once a value is accepted, even if it
 * equals the old one.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioNullBackend.h"

namespace vexor::engine {
namespace {

std::unique_ptr<AudioBackend>& Installed() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}

}  // namespace

void AudioChannel::SetClip(std::string_view clip) {
    // The same name has to return early: AudioSource sets its clip again at every late update, and
    // each time would otherwise stop the sound.
    if (clip == _clip)
        return;
    Stop();
    _clip = clip;
}

void AudioChannel::SetLoop(bool loop) {
    _loop = loop;
    SettingsChanged();
}

void AudioChannel::SetVolume(float volume) {
    // std::clamp lets NaN through, so it is turned away first.
    if (!std::isfinite(volume))
        return;
    _volume = std::clamp(volume, 0.0f, 1.0f);
    SettingsChanged();
}

void AudioChannel::SetMute(bool mute) {
    _mute = mute;
    SettingsChanged();
}

void AudioChannel::SetSpatialBlend(float blend) {
    if (!std::isfinite(blend))
        return;
    _spatialBlend = std::clamp(blend, 0.0f, 1.0f);
    SettingsChanged();
}

void AudioChannel::SetRolloff(AudioRolloff rolloff) {
    _rolloff = rolloff;
    SettingsChanged();
}

void AudioChannel::SetMaxDistance(float distance) {
    if (!std::isfinite(distance) || distance < 0)
        return;
    _maxDistance = distance;
    SettingsChanged();
}

void AudioChannel::SetPosition(Vec2 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return;
    _position = position;
    SettingsChanged();
}

AudioBackend& AudioBackend::Current() {
    static AudioNullBackend fallback;
    auto& installed = Installed();
    return installed ? *installed : fallback;
}

void AudioBackend::SetCurrent(std::unique_ptr<AudioBackend> backend) {
    // The old backend is destroyed here; null brings back the fallback.
    Installed() = std::move(backend);
}

}  // namespace vexor::engine

/*
 * Builds the path of a clip's WAV file and registers each catalogue clip with a null audio backend
 * by name and length alone.
 */
#include "audio/SoundClips.h"

#include <string>

#include "engine/AudioNullBackend.h"

namespace vexor::audio {

std::filesystem::path SoundClips::File(const std::filesystem::path& soundsDir,
                                       std::string_view name) {
    return soundsDir / (std::string(name) + ".wav");
}

void SoundClips::Register(engine::AudioNullBackend& backend) {
    for (const Clip& clip : kAll)
        backend.AddClip(std::string(clip.name), clip.seconds);
}

}  // namespace vexor::audio

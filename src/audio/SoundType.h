#pragma once

namespace vexor::audio {

// What a source plays; there is no value 0.
enum class SoundType : int {
    Music = 1,
    SFX = 2,
    VO = 3,
};

}  // namespace vexor::audio

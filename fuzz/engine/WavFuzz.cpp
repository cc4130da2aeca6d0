// Clip files are content, but a damaged one must not take the client down.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/audio/AudioNullBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto seconds = vexor::engine::AudioNullBackend::WavSeconds({data, size}, size);
    if (seconds && !(*seconds >= 0))
        __builtin_trap();
    return 0;
}

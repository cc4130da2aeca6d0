// Links arrive from the command line and from other processes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/platform/DeepLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto link = vexor::engine::DeepLink::Parse(text);
    if (link) {
        // What passes must read back the same way.
        auto again = vexor::engine::DeepLink::Parse(link->url);
        if (!again || again->roomCode != link->roomCode)
            __builtin_trap();
    }
    return 0;
}

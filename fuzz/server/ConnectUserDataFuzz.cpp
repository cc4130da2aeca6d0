// The connect token's 256 user-data bytes come from a token the game server
// decrypted, but their fields are ours to check: Decode must refuse what is
// not a well-formed layout, and what it accepts must encode to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "server/game/ConnectUserData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vexor::server::game::ConnectUserData;
    const auto decoded = ConnectUserData::Decode(std::span(data, size));
    if (!decoded)
        return 0;
    // Accepted means it is what the matchmaker would have written: the same
    // bytes, zero beyond either end.
    const auto encoded = decoded->Encode();
    if (!encoded)
        std::abort();
    for (std::size_t i = 0; i < std::max(size, encoded->size()); ++i) {
        const std::uint8_t given = i < size ? data[i] : 0;
        const std::uint8_t written = i < encoded->size() ? (*encoded)[i] : 0;
        if (given != written)
            std::abort();
    }
    return 0;
}

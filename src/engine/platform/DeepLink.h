#pragma once

#include <string>
#include <string_view>

#include "common/Result.h"

namespace vexor::engine {

// An invite link: vexor://join/<room code>. Scheme and host are matched
// without regard to case, one trailing '/' is allowed, and the room code is
// 1 to 32 ASCII letters and digits, kept as written. Whether a code names a
// room is the server's business; the menu checks its length.
struct DeepLink {
    static constexpr std::string_view kScheme = "vexor";
    static constexpr std::string_view kHost = "join";
    static constexpr std::size_t kMaxRoomCode = 32;
    static constexpr std::size_t kMaxLength = 256;

    // The link in its plain form, vexor://join/<code>: the code is its last
    // path piece.
    std::string url;
    std::string roomCode;

    static Result<DeepLink> Parse(std::string_view text);
    static DeepLink ForRoom(std::string_view roomCode);
};

}  // namespace vexor::engine

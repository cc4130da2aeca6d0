#pragma once

#include <string>
#include <string_view>

#include "common/Result.h"

namespace vexor::engine {

// An invite link: vexor://join/<room code>. Scheme and host are matched
// without regard to case and one trailing '/' is allowed. The code is the
// link's last path piece, percent escapes decoded and kept as written; a
// vexor:// link whose code is not letters, digits and spaces (or that is
// too long, or names another host) still counts as a link, with an empty
// code, so the player hears that the code is invalid. Whether a code names
// a room is the server's business; the menu checks its length.
struct DeepLink {
    static constexpr std::string_view kScheme = "vexor";
    static constexpr std::string_view kHost = "join";
    static constexpr std::size_t kMaxLength = 256;

    // The link in its plain form, vexor://join/<code>.
    std::string url;
    // Empty when the link's code is malformed.
    std::string roomCode;

    // Fails only for text that is not a vexor:// link at all.
    static Result<DeepLink> Parse(std::string_view text);
    static DeepLink ForRoom(std::string_view roomCode);
};

}  // namespace vexor::engine

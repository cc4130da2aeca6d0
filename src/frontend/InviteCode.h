#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexor::frontend {

// Invite codes as players type, paste or follow them. Room ids are upper
// case without spaces, so a code is taken with its whitespace dropped
// (a pasted code often ends in a newline, a read-out one is typed in
// groups) and its letters upper-cased; only its length is checked.
struct InviteCode {
    static constexpr std::size_t kMinLength = 5;
    static constexpr std::size_t kMaxLength = 10;

    static std::string Normalise(std::string_view typed);
    // In characters (UTF-8 code points), 5 to 10.
    static bool HasValidLength(std::string_view code);
};

}  // namespace vexor::frontend

/*
 * Reduces typed text to an upper-case code without whitespace and checks a code's length; the
 * check strips nothing itself, so text is normalised first.
 */
#include "frontend/InviteCode.h"

#include <algorithm>
#include <cctype>

namespace vexor::frontend {

std::string InviteCode::Normalise(std::string_view typed) {
    std::string code;
    code.reserve(typed.size());
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte))
            continue;
        code += static_cast<char>(byte < 0x80 ? std::toupper(byte) : byte);
    }
    return code;
}

bool InviteCode::HasValidLength(std::string_view code) {
    // Continuation bytes (10xxxxxx) do not start a character.
    const auto characters =
        static_cast<std::size_t>(std::count_if(code.begin(), code.end(), [](char c) {
            // The bytes C3 A9 count as one character: C3 & C0 is C0, while A9 & C0 is 80.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    return characters >= kMinLength && characters <= kMaxLength;
}

}  // namespace vexor::frontend

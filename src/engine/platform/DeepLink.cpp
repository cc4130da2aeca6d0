/*
 * Recognizes invite links and reduces them to a room code plus a plain url. Parse checks scheme,
 * length, host and code in that order: a wrong scheme is a failure, while a later problem gives a
 * success with an empty code. DecodeCode handles the percent escapes and the character check.
 */
#include "engine/platform/DeepLink.h"

#include <algorithm>
#include <optional>

namespace vexor::engine {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsCodeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The code with its percent escapes decoded; nothing when an escape is
// broken or a character is not one a code is typed with.
std::optional<std::string> DecodeCode(std::string_view piece) {
    std::string code;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        char c = piece[i];
        if (c == '%') {
            // Both digits must lie inside the piece: in "%4" i + 2 is 2, not below the size 2, so
            // the escape is broken. "%41" gives 4 * 16 + 1 = 65, an 'A'.
            const int high = i + 2 < piece.size() ? HexValue(piece[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(piece[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Checked after decoding, so "%2F" can't bring a '/' into the code.
        if (!IsCodeCharacter(c))
            return std::nullopt;
        code += c;
    }
    return code;
}

}  // namespace

Result<DeepLink> DeepLink::Parse(std::string_view text) {
    using R = Result<DeepLink>;
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos ||
        !EqualsIgnoringCase(text.substr(0, schemeEnd), kScheme)) {
        return R::Fail("not a vexor:// link");
    }
    const DeepLink malformed = ForRoom("");
    // Tested after the scheme, so overlong text of another kind still fails instead of counting as
    // a bad link.
    if (text.size() > kMaxLength)
        return R::Ok(malformed);
    std::string_view rest = text.substr(schemeEnd + 3);
    const std::size_t hostEnd = rest.find('/');
    if (hostEnd == std::string_view::npos || !EqualsIgnoringCase(rest.substr(0, hostEnd), kHost))
        return R::Ok(malformed);
    std::string_view path = rest.substr(hostEnd + 1);
    if (path.ends_with('/'))
        path.remove_suffix(1);
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole path is the code;
    // "a/b" gives "b".
    const std::optional<std::string> code = DecodeCode(path.substr(path.rfind('/') + 1));
    return R::Ok(code ? ForRoom(*code) : malformed);
}

DeepLink DeepLink::ForRoom(std::string_view roomCode) {
    std::string url;
    url.append(kScheme).append("://").append(kHost).append("/").append(roomCode);
    return {std::move(url), std::string(roomCode)};
}

}  // namespace vexor::engine

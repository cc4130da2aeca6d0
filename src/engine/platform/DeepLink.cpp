#include "engine/platform/DeepLink.h"

#include <algorithm>

namespace vexor::engine {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

Result<DeepLink> DeepLink::Parse(std::string_view text) {
    using R = Result<DeepLink>;
    if (text.size() > kMaxLength)
        return R::Fail("link is longer than " + std::to_string(kMaxLength));
    std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos ||
        !EqualsIgnoringCase(text.substr(0, schemeEnd), kScheme)) {
        return R::Fail("not a vexor:// link");
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    std::size_t hostEnd = rest.find('/');
    if (hostEnd == std::string_view::npos || !EqualsIgnoringCase(rest.substr(0, hostEnd), kHost)) {
        return R::Fail("link host is not \"join\"");
    }
    std::string_view code = rest.substr(hostEnd + 1);
    if (code.ends_with('/'))
        code.remove_suffix(1);
    if (code.empty())
        return R::Fail("link carries no room code");
    if (code.size() > kMaxRoomCode)
        return R::Fail("room code is too long");
    if (!std::all_of(code.begin(), code.end(), IsLetterOrDigit)) {
        return R::Fail("room code may only hold letters and digits");
    }
    return R::Ok(ForRoom(code));
}

DeepLink DeepLink::ForRoom(std::string_view roomCode) {
    std::string url;
    url.append(kScheme).append("://").append(kHost).append("/").append(roomCode);
    return {std::move(url), std::string(roomCode)};
}

}  // namespace vexor::engine

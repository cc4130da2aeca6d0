/*
 * Keeps the clipboard text and the requested addresses in memory, so both calls succeed without
 * touching a desktop.
 */
#include "engine/platform/PlatformHeadless.h"

#include "common/Log.h"

namespace vexor::engine {

bool PlatformHeadless::SetClipboardText(std::string_view text) {
    _clipboard = text;
    return true;
}

bool PlatformHeadless::OpenUrl(std::string_view url) {
    Log::Info("platform", "open ", url);
    _opened.emplace_back(url);
    return true;
}

}  // namespace vexor::engine

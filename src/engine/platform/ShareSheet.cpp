/*
 * Shares a text by putting it on the current platform services' clipboard, then logs and reports
 * the outcome.
 */
#include "engine/platform/ShareSheet.h"

#include "common/Log.h"
#include "engine/platform/PlatformServices.h"

namespace vexor::engine {

void ShareSheet::Open(std::string_view title, std::string_view text, const Done& done) {
    bool shared = PlatformServices::Current().SetClipboardText(text);
    if (shared) {
        Log::Info("share", "\"", title, "\": copied to the clipboard");
    } else {
        Log::Warning("share", "\"", title, "\": the clipboard refused the text");
    }
    // Calling an empty std::function would throw.
    if (done)
        done(shared);
}

}  // namespace vexor::engine

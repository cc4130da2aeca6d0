/*
 * Chooses the chat's fallback fonts from the system's font files, drops a choice that is not a
 * regular file, and publishes the rest to the text renderer and to the shared SystemFonts.
 */
#include "app/InitFonts.h"

#include <filesystem>
#include <system_error>

#include "common/Log.h"
#include "core/SystemFonts.h"
#include "engine/sdl/TextRenderer.h"

namespace vexor::app {

namespace {

constexpr std::string_view kTag = "client";

// A chosen file that cannot be read is no font.
void KeepReadable(std::string& file) {
    // With an error_code the test does not throw; a failure counts as unreadable.
    std::error_code error;
    if (!file.empty() && !std::filesystem::is_regular_file(file, error)) {
        Log::Warning(kTag, "system font ", file, " unreadable");
        file.clear();
    }
}

}  // namespace

void InitFonts() {
    const auto files = engine::sdl::TextRenderer::SystemFontFiles();
    core::SystemFonts fonts = core::SystemFonts::Choose(files);
    KeepReadable(fonts.cjk);
    KeepReadable(fonts.arabic);
    Log::Info(kTag, "chat fonts: CJK ", fonts.cjk.empty() ? "none" : fonts.cjk, ", Arabic ",
              fonts.arabic.empty() ? "none" : fonts.arabic);
    engine::sdl::TextRenderer::SetSystemFallbacks(fonts.Fallbacks());
    // Moved last, since the log line and the fallbacks above still read from it.
    core::SystemFonts::Current() = std::move(fonts);
}

}  // namespace vexor::app

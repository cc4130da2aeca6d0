#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexor::core {

// The operating system's fonts for chat text in scripts the game's font
// lacks: Chinese, Japanese and Korean, and Arabic. Chosen once at boot from
// the system's font files; a script without a font stays empty and its
// characters fall to the game's font.
struct SystemFonts {
    std::string cjk;
    std::string arabic;

    // CJK: the first path with "NotoSansCJK-Regular", else the last with
    // "DroidSansFallback"; Arabic: the first with "NotoNaskhArabic-Regular".
    static SystemFonts Choose(std::span<const std::string> paths);

    // The chosen files, CJK first, the empty ones left out: the fallback
    // fonts of a chat label.
    std::vector<std::string> Fallbacks() const;

    // What the boot chose; empty before.
    static SystemFonts& Current();
};

}  // namespace vexor::core

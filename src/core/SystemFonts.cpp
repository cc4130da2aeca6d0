/*
 * Picks fallback font files by searching the system's paths for known file names,
 * case-sensitively, and lists those found. Current hands out one mutable object, empty until
 * something is assigned to it.
 */
#include "core/SystemFonts.h"

#include <algorithm>

namespace vexor::core {

namespace {

bool Contains(const std::string& path, std::string_view part) {
    return path.find(part) != std::string::npos;
}

}  // namespace

SystemFonts SystemFonts::Choose(std::span<const std::string> paths) {
    SystemFonts fonts;
    const auto with = [](std::string_view part) {
        return [part](const std::string& path) { return Contains(path, part); };
    };
    // Droid is searched only when no Noto path matches, and from the back: with Droid paths at 1
    // and 4, the one at 4 wins.
    if (auto noto = std::find_if(paths.begin(), paths.end(), with("NotoSansCJK-Regular"));
        noto != paths.end())
        fonts.cjk = *noto;
    else if (auto droid = std::find_if(paths.rbegin(), paths.rend(), with("DroidSansFallback"));
             droid != paths.rend())
        fonts.cjk = *droid;
    if (auto naskh = std::find_if(paths.begin(), paths.end(), with("NotoNaskhArabic-Regular"));
        naskh != paths.end())
        fonts.arabic = *naskh;
    return fonts;
}

std::vector<std::string> SystemFonts::Fallbacks() const {
    std::vector<std::string> files;
    for (const std::string* file : {&cjk, &arabic})
        if (!file->empty())
            files.push_back(*file);
    return files;
}

SystemFonts& SystemFonts::Current() {
    static SystemFonts current;
    return current;
}

}  // namespace vexor::core

/*
 * Passes clipboard text and web addresses between the program and the desktop through SDL. SDL
 * signals failure with a null pointer or a nonzero result, which callers see as an empty string or
 * false.
 */
#include "engine/sdl/SdlPlatformServices.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "common/Log.h"

namespace vexor::engine::sdl {

std::string SdlPlatformServices::ClipboardText() const {
    char* text = SDL_GetClipboardText();
    if (!text)
        return {};
    std::string copy(text);
    SDL_free(text);
    return copy;
}

bool SdlPlatformServices::SetClipboardText(std::string_view text) {
    // SDL reads up to a terminating zero, which a string_view need not have.
    const std::string copy(text);
    if (SDL_SetClipboardText(copy.c_str()) != 0) {
        Log::Warning("platform", "clipboard refused the text: ", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlPlatformServices::IsWebAddress(std::string_view url) {
    const auto starts = [url](std::string_view prefix) {
        return url.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
        // The cast keeps bytes from 0x80 up above the limit where char is signed; spaces and
        // control characters fail.
        return static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
    });
    return printable && (starts("https://") || starts("http://"));
}

bool SdlPlatformServices::OpenUrl(std::string_view url) {
    if (!IsWebAddress(url)) {
        Log::Warning("platform", "refused to open \"", url, "\": not a web address");
        return false;
    }
    const std::string copy(url);
    if (SDL_OpenURL(copy.c_str()) != 0) {
        Log::Warning("platform", "could not open ", url, ": ", SDL_GetError());
        return false;
    }
    Log::Info("platform", "opened ", url);
    return true;
}

}  // namespace vexor::engine::sdl

/*
 * Splits label text into coloured runs and writes the matching tags. Parse walks the string once
 * with a stack of open colours, flushing the plain stretch before each tag through Append, which
 * joins neighbours of equal colour. Strip reuses Parse, so both agree on what counts as a tag.
 */
#include "engine/ui/RichText.h"

#include <cmath>
#include <cstdio>

#include "common/Hex.h"

namespace vexor::engine {
namespace {

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

void Append(std::vector<TextRun>& runs, std::string_view text, const std::optional<Color>& color) {
    if (text.empty())
        return;
    // Tags that leave the colour unchanged do not split a run: "a<color=#FF0000></color>b" gives
    // the single run "ab".
    if (!runs.empty() && runs.back().color == color) {
        runs.back().text += text;
    } else {
        runs.push_back({std::string(text), color});
    }
}

}  // namespace

std::optional<Color> RichText::ParseColor(std::string_view hex) {
    if (hex.size() != 7 && hex.size() != 9)
        return std::nullopt;
    if (hex[0] != '#')
        return std::nullopt;
    // Alpha stays 1 when the string has only six digits.
    float channels[4] = {1, 1, 1, 1};
    // The length is 7 or 9 here, so the digits pair up and i + 1 stays inside the string. "80"
    // gives 8 * 16 + 0 = 128, or about 0.502.
    for (std::size_t i = 1, channel = 0; i < hex.size(); i += 2, ++channel) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[channel] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string RichText::Hex(Color color) {
    auto byte = [](float v) {
        // Clamping keeps each channel at two hex digits, which the buffer below relies on; NaN and
        // infinities become 0.
        const float clamped = std::isfinite(v) ? std::fmin(std::fmax(v, 0.0f), 1.0f) : 0.0f;
        return static_cast<unsigned>(std::lround(clamped * 255.0f));
    };
    // Seven characters and the terminating zero.
    char out[8];
    std::snprintf(out, sizeof out, "#%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b));
    return out;
}

std::string RichText::Colored(std::string_view text, Color color) {
    return std::string(kOpen) + Hex(color) + ">" + std::string(text) + std::string(kClose);
}

std::vector<TextRun> RichText::Parse(std::string_view text) {
    std::vector<TextRun> runs;
    std::vector<Color> open;
    auto current = [&]() -> std::optional<Color> {
        if (open.empty())
            return std::nullopt;
        // The innermost open tag wins; closing it brings back the colour around it.
        return open.back();
    };
    std::size_t plainStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        std::size_t tagLength = 0;
        std::optional<Color> opened;
        bool closes = false;
        if (rest.starts_with(kOpen)) {
            const auto end = rest.find('>');
            if (end != std::string_view::npos) {
                opened = ParseColor(rest.substr(kOpen.size(), end - kOpen.size()));
                if (opened)
                    tagLength = end + 1;
            }
        } else if (rest.starts_with(kClose) && !open.empty()) {
            closes = true;
            tagLength = kClose.size();
        }
        // Not a usable tag: only the '<' is stepped over, and since plainStart stays put it ends
        // up in the plain text.
        if (tagLength == 0) {
            ++i;
            continue;
        }
        // Flushed before the stack changes, so the text ahead of the tag keeps the colour it was
        // written under.
        Append(runs, text.substr(plainStart, i - plainStart), current());
        if (closes) {
            open.pop_back();
        } else {
            open.push_back(*opened);
        }
        i += tagLength;
        plainStart = i;
    }
    // The tail after the last tag; a colour never closed runs to the end of the text.
    Append(runs, text.substr(plainStart), current());
    return runs;
}

std::string RichText::Strip(std::string_view text) {
    std::string plain;
    for (const TextRun& run : Parse(text))
        plain += run.text;
    return plain;
}

}  // namespace vexor::engine

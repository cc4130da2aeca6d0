#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"

namespace vexor::engine {

// A stretch of text with one colour; no colour means the label's own.
struct TextRun {
    std::string text;
    std::optional<Color> color;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The colour tags of labels: <color=#RRGGBB> or <color=#RRGGBBAA> ...
// </color>, nestable. Anything that is not a well-formed colour tag (or a
// closing tag with nothing open) is plain text.
class RichText {
  public:
    static std::vector<TextRun> Parse(std::string_view text);
    static std::string Strip(std::string_view text);
    // "#RRGGBB" or "#RRGGBBAA", hex digits of either case.
    static std::optional<Color> ParseColor(std::string_view hex);
    // "#RRGGBB" of a colour (alpha dropped).
    static std::string Hex(Color color);
    // text wrapped in a colour tag.
    static std::string Colored(std::string_view text, Color color);
};

}  // namespace vexor::engine

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexor::meetings {

// What a chat line may carry onto the screen.
namespace ChatText {

// A shown player name's length in characters: past the menu's 12, a name
// from the network is cut.
inline constexpr std::size_t kNameLimit = 16;
// The longest word a bubble's line holds, in its widest characters.
inline constexpr std::size_t kWordLimit = 24;

// Removes markup: each '<', the fewest characters on the same line, and the
// '>' that closes them.
std::string StripHTML(std::string_view input);

// A line from the network made fit to show: invalid UTF-8 becomes U+FFFD,
// control characters go, and past `maxCharacters` code points the line is
// cut and ends in an ellipsis.
std::string Displayable(std::string_view input, std::size_t maxCharacters);

// `text` (valid UTF-8) with a space after every `run` characters of a
// stretch without one, so that no word is wider than a bubble; ideographs
// break anywhere already and end a stretch.
std::string Wrappable(std::string_view text, std::size_t run = kWordLimit);

}  // namespace ChatText

}  // namespace vexor::meetings

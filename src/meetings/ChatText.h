#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexor::meetings {

// What a chat line may carry onto the screen.
namespace ChatText {

// Removes markup: each '<', the fewest characters on the same line, and the
// '>' that closes them.
std::string StripHTML(std::string_view input);

// A line from the network made fit to show: invalid UTF-8 becomes U+FFFD,
// control characters go, and past `maxCharacters` code points the line is
// cut and ends in an ellipsis.
std::string Displayable(std::string_view input, std::size_t maxCharacters);

}  // namespace ChatText

}  // namespace vexor::meetings

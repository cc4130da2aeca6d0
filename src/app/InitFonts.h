#pragma once

namespace vexor::app {

// The boot's font step: chooses the system's CJK and Arabic fonts among the
// font files fontconfig knows (core::SystemFonts) for the chat's labels, and
// makes them the text renderer's fallback fonts for every other label. A
// missing font leaves its script to the game's font.
void InitFonts();

}  // namespace vexor::app

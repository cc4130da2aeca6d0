#pragma once

#include "content/JsonCursor.h"
#include "content/StationMap.h"

namespace vexor::content {

// Checks what a parsed map must keep for the game to work on it and reports
// the first broken rule with the JSON path of the offending entry.
void ValidateMap(const StationMap& map, ProblemLog& log);

}  // namespace vexor::content

#pragma once

#include <optional>
#include <string>

namespace vexor::frontend {

// The generic Error popup with these texts (absent ones keep the popup's
// own) whose confirm closes it; what was behind it stays as it was.
void ShowErrorPopup(std::optional<std::string> header, std::optional<std::string> message);

}  // namespace vexor::frontend

#pragma once

#include <functional>
#include <string_view>

namespace vexor::engine {

// Sharing a text with other apps. The desktop has no share sheet: the text
// goes to the clipboard of the current platform services, and the result
// says whether it got there. Main thread only.
class ShareSheet {
  public:
    using Done = std::function<void(bool shared)>;

    // `done` (optional) is called before Open returns.
    static void Open(std::string_view title, std::string_view text, const Done& done);
};

}  // namespace vexor::engine
